// tessal ports and tessal check-link, run as a user runs them, on
// pseudo-terminals: one a test plays the calculator on, silent ones, one the
// wrong-speed simulator chatters on, one another process holds.
#include "link/SimulatorProcess.h"
#include "support/PtyPair.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Another program with the pseudo-terminal open (as its standard input),
// named as the system names it.
class Holder {
public:
    explicit Holder(const PtyPair& line)
    {
        process_.Start({"/bin/sleep", "60"}, dir_ / "sleep.log", line.SlaveFd());
        // Until the child has become sleep, it runs under the test's name.
        for (int i = 0; i < 200 && !IsSleep(); ++i)
            usleep(10000);
    }
    std::string Named() const { return "sleep (pid " + std::to_string(pid_) + ")"; }

private:
    // The child: the process whose parent is this one and whose name is
    // sleep.
    bool IsSleep()
    {
        const std::string self = std::to_string(getpid());
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string pid, comm, state, parent;
            stat >> pid >> comm >> state >> parent;
            if (parent == self && comm == "(sleep)") {
                pid_ = std::stol(pid);
                return true;
            }
        }
        return false;
    }

    TempDir dir_;
    ChildProcess process_;
    long pid_ = 0;
};

TEST(PortCommands, PortsShowsADeviceAndWhoHoldsIt)
{
    PtyPair line;
    ASSERT_TRUE(line.Ok());
    // This test made it and holds both its ends: that is its peer, not a user.
    RunResult free = RunTessal({"ports", line.SlavePath()});
    EXPECT_EQ(free.exitCode, 0) << free.err;
    EXPECT_EQ(free.out, line.SlavePath() + " (pseudo-terminal): free\n");

    Holder holder(line);
    RunResult held = RunTessal({"ports", line.SlavePath()});
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_EQ(held.out, line.SlavePath() + " (pseudo-terminal): in use by " + holder.Named()
                            + "\n    Close that program and try again.\n");

    TempDir dir;
    RunResult gone = RunTessal({"ports", dir / "ttyUSB7"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(Mentions(gone.out, dir / "ttyUSB7" + ": no such device\n")) << gone.out;
    RunResult beyond = RunTessal({"ports", "COM257"});
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_TRUE(Mentions(beyond.err, "Unknown port COM257")) << beyond.err;
    RunResult listed = RunTessal({"ports"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
}

// The calculator offers its handshake on the second port: the check names
// that port, and answers nothing on either, so the calculator is left as it
// was.
TEST(PortCommands, CheckLinkFindsTheCalculatorWithoutAnsweringIt)
{
    PtyPair silent;
    PtyPair calculator;
    ASSERT_TRUE(silent.Ok() && calculator.Ok());
    std::atomic<bool> offering{true};
    std::thread offer([&] {
        while (offering) {
            calculator.WriteMaster(std::string(1, '\x06'));
            std::this_thread::sleep_for(300ms);
        }
    });
    RunResult run = RunTessal({"check-link", "--port", silent.SlavePath() + "," + calculator.SlavePath(), "--wait", "20"});
    offering = false;
    offer.join();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Mentions(run.out, silent.SlavePath() + " (pseudo-terminal): opened\n" + calculator.SlavePath()
                                      + " (pseudo-terminal): opened\n"))
        << run.out;
    EXPECT_TRUE(Mentions(run.out, "The calculator answers on " + calculator.SlavePath() + " (pseudo-terminal)\n"))
        << run.out;
    EXPECT_EQ(calculator.ReadMaster(1, 100ms), "");
    EXPECT_EQ(silent.ReadMaster(1, 100ms), "");
}

// Nothing answers: each port is reported with what it showed, and so is one
// that does not exist.
TEST(PortCommands, CheckLinkReportsWhatEachPortShowed)
{
    TempDir dir;
    PtyPair quiet;
    PtyPair shared;
    ASSERT_TRUE(quiet.Ok() && shared.Ok());
    Holder holder(shared);
    Simulator garbled(dir, {"--receive", dir.Path(), "--wrong-speed", "4800", "--timeout", "20"});
    const std::string ports =
        quiet.SlavePath() + "," + garbled.Device() + "," + shared.SlavePath() + "," + (dir / "ttyUSB7");
    RunResult run = RunTessal({"check-link", "--port", ports, "--wait", "2"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = {
        quiet.SlavePath() + " (pseudo-terminal): opened\n",
        garbled.Device() + " (pseudo-terminal): opened\n",
        shared.SlavePath() + " (pseudo-terminal): opened; " + holder.Named() + " has it open too\n",
        "There is no device " + (dir / "ttyUSB7") + ". Check that the cable (and its USB adapter) is plugged in, or "
                                                    "choose another port.\n",
        "Waiting up to 2 s for the calculator; nothing is sent to it.\n",
        "The calculator did not answer.\n",
        "Nothing was received on " + quiet.SlavePath()
            + " (pseudo-terminal): check the cable and its adapter, and that the calculator shows Tessal48's transfer "
              "screen.\n",
        garbled.Device() + " (pseudo-terminal) received ",
        " bytes but no handshake: a wrong speed, or another device on this port. The bytes: 78 80",
        "Nothing was received on " + shared.SlavePath() + " (pseudo-terminal): check the cable and its adapter, and "
            "that the calculator shows Tessal48's transfer screen. " + holder.Named()
            + " has the port open too and may be taking the calculator's bytes.\n",
    };
    std::size_t at = 0;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        std::size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << run.out;
        at = found + line.size();
    }
    EXPECT_EQ(quiet.ReadMaster(1, 100ms), "");
}

TEST(PortCommands, CheckLinkWithoutAnyPortThatOpens)
{
    TempDir dir;
    RunResult run = RunTessal({"check-link", "--port", dir / "a," + (dir / "b"), "--wait", "2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Mentions(run.out, "There is no device " + (dir / "b") + ".")) << run.out;
    EXPECT_TRUE(Mentions(run.out, "No port could be opened.\n")) << run.out;
    EXPECT_FALSE(Mentions(run.out, "Waiting")) << run.out;
}

} // namespace
