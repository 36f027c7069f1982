// Runs the built `tessal` as a user would and captures what it printed and
// its exit status. Needs TESSAL_BINARY_DIR (set for every test program).
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct RunResult {
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

namespace run_tessal_detail {

inline std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

inline int TempFile()
{
    char name[] = "/tmp/tessal-run-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0)
        ::unlink(name);
    return fd;
}

} // namespace run_tessal_detail

// Runs `tessal ARGS` in `folder` (the fixtures by default), so that the file names in its messages are
// the short names the test gives.
inline RunResult RunTessal(const std::vector<std::string>& args, const std::string& folder = TESSAL_FIXTURES)
{
    using namespace run_tessal_detail;
    RunResult result;
    int outFd = TempFile();
    int errFd = TempFile();
    if (outFd < 0 || errFd < 0)
        return result;
    const std::string program = TESSAL_BINARY_DIR "/src/cli/tessal";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadAll(outFd);
    result.err = ReadAll(errFd);
    ::close(outFd);
    ::close(errFd);
    return result;
}
