/*
 * Runs a program in a forked child with its output sent to temporary files, waits for it, then
 * reads the files back. Files let the child print any amount while the parent only waits. Input
 * comes from another such file, or through a pipe that a thread fills while the parent waits.
 */
#include "support/RunTessal.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The child's descriptors share one file offset with `fd`, so its output leaves that offset at the
// end and reading has to rewind first.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

int TempFile()
{
    char name[] = "/tmp/tessal-run-XXXXXX";
    int fd = ::mkstemp(name);
    // The file lives on without a name until its last descriptor is closed, so nothing is left
    // behind even if the test crashes.
    if (fd >= 0)
        ::unlink(name);
    return fd;
}

} // namespace

std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args,
                                  std::vector<std::string>& storage)
{
    storage = {program};
    storage.insert(storage.end(), args.begin(), args.end());
    // Pointers are taken only once `storage` is complete: a later insertion could move the strings
    // and leave them dangling.
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
    RunResult result;
    int outFd = TempFile();
    int errFd = TempFile();
    int inFd = -1;
    int pipeFds[2] = {-1, -1};
    if (options.hasInput && options.inputPipe) {
        if (::pipe(pipeFds) != 0)
            return result;
        inFd = pipeFds[0];
    } else if (options.hasInput) {
        inFd = TempFile();
        if (inFd >= 0 && ::write(inFd, options.input.data(), options.input.size()) != static_cast<ssize_t>(options.input.size()))
            return result;
        // The child shares this offset too; without the rewind it would meet the end of the input
        // at once.
        if (inFd >= 0)
            ::lseek(inFd, 0, SEEK_SET);
    }
    if (outFd < 0 || errFd < 0 || (options.hasInput && inFd < 0))
        return result;
    std::vector<std::string> all;
    const std::vector<char*> argv = ArgumentVector(program, args, all);

    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(options.folder.c_str()) != 0)
            ::_exit(127);
        if (inFd >= 0)
            ::dup2(inFd, 0);
        // While the child held a copy of the writing end, its own reads would never see the end of
        // the input.
        if (pipeFds[1] >= 0)
            ::close(pipeFds[1]);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // Set after the fork, the limit binds the child alone, and it stays in force across execv.
        if (options.addressSpace != 0) {
            rlimit limit{static_cast<rlim_t>(options.addressSpace), static_cast<rlim_t>(options.addressSpace)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    std::thread writer;
    // With the parent's reading end closed, the child's is the last one, so a write fails once the
    // child has let go of it.
    if (pipeFds[1] >= 0) {
        ::close(pipeFds[0]);
        const int writeEnd = pipeFds[1];
        writer = std::thread([writeEnd, &options] {
            // A program that stops reading closes the pipe: the write then
            // fails with EPIPE, and the SIGPIPE it raises in this thread is
            // taken here instead of ending the test.
            sigset_t pipeSignal, old;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
            std::size_t done = 0;
            while (done < options.input.size()) {
                ssize_t n = ::write(writeEnd, options.input.data() + done, options.input.size() - done);
                if (n <= 0) {
                    // A zero timeout takes a pending SIGPIPE without waiting for one. It has to
                    // happen before the old mask returns, which would deliver the signal.
                    timespec none{};
                    sigtimedwait(&pipeSignal, nullptr, &none);
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            ::close(writeEnd);
        });
    }
    int status = 0;
    // A child ended by a signal leaves exitCode at -1, while a failed chdir or execv shows as 127.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (writer.joinable())
        writer.join();
    result.out = ReadAll(outFd);
    result.err = ReadAll(errFd);
    ::close(outFd);
    ::close(errFd);
    // In pipe mode this descriptor was closed before the writer started, and its number may belong
    // to something else by now.
    if (inFd >= 0 && !options.inputPipe)
        ::close(inFd);
    return result;
}

long long EndedProcessId()
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    // Reaping the child matters: until then it remains a zombie and its number still counts as a
    // process.
    if (ended < 0 || ::waitpid(ended, nullptr, 0) != ended)
        return 0;
    return static_cast<long long>(ended);
}
