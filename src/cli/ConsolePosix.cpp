/*
 * Answers the console questions with POSIX calls; arguments and streams need no conversion here.
 */
#include "cli/Console.h"

#include "records/PlatformFiles.h"

#include <unistd.h>

void PrepareStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

ProgressStyle StandardErrorProgressStyle()
{
    return isatty(STDERR_FILENO) == 1 ? ProgressStyle::Bar : ProgressStyle::None;
}

std::string InstalledDataFolder()
{
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string();
    // readlink adds no terminating null, so the returned length sets the string's end.
    std::string path(exe, static_cast<std::size_t>(n));
    const std::string shared = FolderPrefix(path) + "../share/tessal-tc";
    return IsFolder(shared) ? shared : std::string();
}
