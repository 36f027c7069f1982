// Runs the calculator simulator on a pseudo-terminal for a test: starts it,
// reads the device it prints, and waits for it or stops it. Also runs any
// other program on a given descriptor as its standard input and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/xfer_test_XXXXXX";
        char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv` with standard input and output on `ioFd` (or a pipe to
    // read the first line from when -1) and standard error into `logPath`,
    // in the folder `workDir` when one is given, with `environment` ("NAME=value"
    // entries) added to this process's environment.
    bool Start(const std::vector<std::string>& argv, const std::string& logPath, int ioFd = -1,
               const std::string& workDir = std::string(), const std::vector<std::string>& environment = {})
    {
        int out[2] = {-1, -1};
        if (ioFd < 0 && pipe(out) != 0)
            return false;
        // Everything the child needs is made before the fork: after it, only
        // calls that are safe there.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> names;
        for (const auto& entry : environment)
            names.push_back(entry.substr(0, entry.find('=') + 1));
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e) {
            bool replaced = false;
            for (const auto& name : names)
                replaced = replaced || std::string(*e).compare(0, name.size(), name) == 0;
            if (!replaced)
                env.push_back(*e);
        }
        for (const auto& entry : environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        env.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (ioFd >= 0) {
                dup2(ioFd, 0);
                dup2(ioFd, 1);
            } else {
                int null = open("/dev/null", O_RDONLY);
                dup2(null, 0);
                dup2(out[1], 1);
            }
            if (log >= 0)
                dup2(log, 2);
            if (!workDir.empty() && chdir(workDir.c_str()) != 0)
                _exit(126);
            execve(args[0], args.data(), env.data());
            _exit(127);
        }
        logPath_ = logPath;
        if (ioFd < 0) {
            close(out[1]);
            stdout_ = out[0];
        }
        return true;
    }

    // The first line the child writes to standard output, waiting at most
    // `timeout`.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (stdout_ >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char c;
            if (read(stdout_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

    // Waits for the child to end by itself; its exit status, or -1 when it
    // was still running after `timeout` (it is then stopped).
    int Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            usleep(10000);
        }
        Stop();
        return -1;
    }

    // Whether the running child holds `path` open (its descriptors, as
    // /proc shows them).
    bool HasOpen(const std::string& path) const
    {
        std::error_code ec;
        if (pid_ <= 0)
            return false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
            std::error_code gone;  // a descriptor closed meanwhile
            if (std::filesystem::read_symlink(entry.path(), gone) == path)
                return true;
        }
        return false;
    }

    // Sends `signal` to the child while it runs.
    void Signal(int signal)
    {
        if (pid_ > 0)
            kill(pid_, signal);
    }

    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (stdout_ >= 0) {
            close(stdout_);
            stdout_ = -1;
        }
    }

    std::string Log() const
    {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string logPath_;
};

// The simulator on a pseudo-terminal of its own.
class Simulator {
public:
    // `args`: the mode and any options after --pty.
    Simulator(const TempDir& dir, std::vector<std::string> args)
    {
        std::vector<std::string> argv = {TESSAL_BINARY_DIR "/tools/t48sim/t48sim", "--pty"};
        argv.insert(argv.end(), args.begin(), args.end());
        if (process_.Start(argv, dir / "t48sim.log"))
            device_ = process_.ReadLine();
    }
    const std::string& Device() const { return device_; }
    int Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) { return process_.Wait(timeout); }
    std::string Log() const { return process_.Log(); }
    // SIGSTOP holds the calculator where it is, SIGCONT lets it go on.
    void Signal(int signalNumber) { process_.Signal(signalNumber); }

private:
    ChildProcess process_;
    std::string device_;
};
