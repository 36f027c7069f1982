#include "cli/Console.h"

#include "records/PlatformFiles.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

void (*interruptCall)() = nullptr;
volatile sig_atomic_t interrupted = 0;
struct sigaction oldInterrupt {};
struct sigaction oldTerminate {};

extern "C" void OnSignal(int)
{
    interrupted = 1;
    if (interruptCall)
        interruptCall();
}

} // namespace

void PrepareStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void CatchInterrupts(void (*onInterrupt)())
{
    interrupted = 0;
    interruptCall = onInterrupt;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a pause between ticks ends at once
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);
}

void StopCatchingInterrupts()
{
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    interruptCall = nullptr;
}

bool Interrupted() { return interrupted != 0; }

void PauseUnlessInterrupted(std::chrono::milliseconds interval)
{
    timespec wait {};
    wait.tv_sec = static_cast<time_t>(interval.count() / 1000);
    wait.tv_nsec = static_cast<long>(interval.count() % 1000) * 1000000L;
    // Ctrl+C ends the sleep early (EINTR).
    nanosleep(&wait, nullptr);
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
    std::string path(exe, static_cast<std::size_t>(n));
    const std::string shared = FolderPrefix(path) + "../share/tessal-tc";
    return IsFolder(shared) ? shared : std::string();
}
