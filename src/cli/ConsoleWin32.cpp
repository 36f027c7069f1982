/*
 * Brings the Windows console and process to what the rest of the program expects: untranslated
 * streams, UTF-8 text and a known progress style. Wide strings from the system are turned into
 * UTF-8 before they leave these functions.
 */
#include "cli/Console.h"

#include "records/PlatformFiles.h"
#include "records/WideText.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

void PrepareStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Messages carry file names in UTF-8.
    SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    // The array is a single block from CommandLineToArgvW, freed once its strings are copied.
    LocalFree(wide);
    return arguments;
}

ProgressStyle StandardErrorProgressStyle()
{
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err == nullptr || err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode))
        return ProgressStyle::None; // redirected to a file or a pipe
    if (SetConsoleMode(err, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return ProgressStyle::Bar;
    // Consoles before Windows 10 show escape sequences as text.
    return ProgressStyle::Lines;
}

std::string InstalledDataFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        // A path that does not fit is cut and the full buffer size returned, so only a smaller
        // result is whole. Otherwise the buffer doubles, 260 to 520 to 1040, and the call is
        // repeated.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string folder = FolderPrefix(Utf8FromWide(path));
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}
