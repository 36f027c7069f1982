/*
 * Forks a child to run the program, polls the caller's condition beside it and freezes the child
 * before the signal goes out. The result keeps apart a moment that never came from one that came
 * when the child had already ended.
 */
#include "support/InterruptedRun.h"
#include "support/RunTessal.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

InterruptedRunResult RunTessalAndSignal(const std::vector<std::string>& args, int signalNumber,
                                        const std::function<bool()>& ready)
{
    InterruptedRunResult result;
    const std::string program = TESSAL_BINARY_DIR "/src/cli/tessal";
    std::vector<std::string> all;
    // These pointers lead into `all`, which must stay alive and unchanged until the child has
    // called execv.
    const std::vector<char*> argv = ArgumentVector(program, args, all);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool ended = false;
    int status = 0;
    while (!result.reached && !ended && std::chrono::steady_clock::now() < deadline) {
        result.reached = ready();
        if (!result.reached) {
            // Gives 0 while the child runs and its pid once it has ended. That call also reaps it,
            // so `ended` keeps the pid from being signalled afterwards.
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!ended) {
        ::kill(pid, SIGSTOP);
        // Stopped, or ended before the stop came.
        if (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
            // If the moment never came, SIGKILL replaces the signal, so the last waitpid does not
            // wait on a program left running.
            result.stillRunning = result.reached;
            ::kill(pid, result.reached ? signalNumber : SIGKILL);
            ::kill(pid, SIGCONT);
            ::waitpid(pid, &status, 0);
        }
    }
    result.status = status;
    return result;
}
