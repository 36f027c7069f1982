// What every file command does on Windows with input that is not an
// ordinary file (the null device, a named pipe, a file beyond the limit),
// with output targets that are not ordinary files (NUL, a pipe, the
// console), and what Ctrl+C during a write leaves; and a receive into a
// folder that cannot be written.
#include "records/PlatformFiles.h"
#include "records/TextFile.h"
#include "support/RunTessal.h"
#include "support/TempFolder.h"
#include "support/WindowsTestFiles.h"

#include "FileCommands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A console of this process's own, shared with the programs it starts
// (which then have CON, and see Ctrl+C); this process ignores the keys.
class OwnConsole {
public:
    OwnConsole()
    {
        FreeConsole();
        ok_ = AllocConsole() && SetConsoleCtrlHandler(IgnoreControl, TRUE);
    }
    ~OwnConsole()
    {
        SetConsoleCtrlHandler(IgnoreControl, FALSE);
        FreeConsole();
    }
    bool Ok() const { return ok_; }

private:
    static BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }
    bool ok_ = false;
};

TEST(WindowsEndlessInput, WhatIsNotARegularFileOrIsTooLargeIsRefusedAtOnce)
{
    TempFolder folder("tessal-io");
    ASSERT_TRUE(folder.Ok());
    const std::string big = folder.File("big.FLD");
    ASSERT_TRUE(MakeSparseFile(big, MaxInputBytes + 1));
    const std::string notRegular = std::string("cannot read the file: ") + NotRegularFileText + "\n";
    const std::string tooLarge = std::string("cannot read the file: ") + InputTooLargeText + "\n";
    // NUL first: a command that reads it reads nothing and ends, and gives
    // away that it would also read the pipe after it. Each run opens a pipe
    // of its own: an end once opened is taken.
    std::vector<std::unique_ptr<NamedPipe>> pipes;
    for (const std::string kind : {"NUL", "pipe", "big"}) {
        const auto commands = ReadingCommands("FILE", "COM9", "never-written.LSA");
        for (std::vector<std::string> args : commands) {
            if (HasFailure())
                return;
            std::string input = kind == "NUL" ? "NUL" : big;
            if (kind == "pipe") {
                pipes.push_back(std::make_unique<NamedPipe>(PIPE_ACCESS_OUTBOUND));
                ASSERT_TRUE(pipes.back()->Ok());
                input = pipes.back()->Name();
            }
            for (std::string& a : args)
                if (a == "FILE")
                    a = input;
            SCOPED_TRACE(Joined(args));
            RunResult r = RunTessal(args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, input + ": " + (kind == "big" ? tooLarge : notRegular));
        }
    }
}

TEST(WindowsOutputTargets, OnlyARegularFileIsReplaced)
{
    OwnConsole console;
    ASSERT_TRUE(console.Ok());
    const std::vector<std::vector<std::string>> commands = WritingCommands();
    std::vector<std::unique_ptr<NamedPipe>> pipes;
    for (const std::string kind : {"NUL", "CON", "pipe"}) {
        for (const std::vector<std::string>& args : commands) {
            std::string target = kind;
            if (kind == "pipe") {
                pipes.push_back(std::make_unique<NamedPipe>(PIPE_ACCESS_INBOUND));
                ASSERT_TRUE(pipes.back()->Ok());
                target = pipes.back()->Name();
            }
            ExpectTargetRefused(args, target);
        }
    }
}

// Ctrl+C while an output is written: the temporary must go too (it can
// hold a whole export), and the program ends as the key ends a console
// program, with nothing written. The key is pressed the moment the
// temporary appears; the least-squares export makes it before it converts
// the first of many lines. (The handler takes Ctrl+Break, a closed console
// window, log-off and shut-down too; Wine delivers none of them to the
// programs of a console, so Ctrl+C stands for them here.)
TEST(WindowsInterrupted, AnInterruptedWriteLeavesNoTemporary)
{
    TempFolder in("tessal-ctrl-in");
    TempFolder out("tessal-ctrl-out");
    ASSERT_TRUE(in.Ok() && out.Ok());
    std::string field = "Tessal 1.05\r\nOC,A,,B,,,1.5\r\n";
    for (int i = 0; i < 1500000; ++i)
        field += "FS,P" + std::to_string(i) + ",123.4530,250.125,90.0000,1.5\r\n";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(in.File("BIG.FLD"), field, error)) << error;
    OwnConsole console;
    ASSERT_TRUE(console.Ok());
    std::atomic<bool> ended{false};
    RunResult run;
    std::thread program([&] {
        run = RunTessal({"lsa", "3d", in.File("BIG.FLD"), "-o", out.File("OUT.LS3")});
        ended = true;
    });
    bool seen = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen && !ended && std::chrono::steady_clock::now() < giveUp) {
        seen = out.Entries() > 0;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    program.join();
    EXPECT_TRUE(seen) << "the temporary appeared";
    EXPECT_EQ(run.err, "") << "ended by the key, before the export was done";
    // Windows' own end for the key; Wine's ends with 0.
    EXPECT_TRUE(static_cast<DWORD>(run.exitCode) == STATUS_CONTROL_C_EXIT || run.exitCode == 0) << run.exitCode;
    EXPECT_EQ(out.Entries(), 0) << "nothing is left in the output folder";
}

// Found out before the first handshake, not once the calculator has sent a
// file for nowhere. Under Wine the Linux /proc (Z:\proc) is a folder in
// which nobody may create a file, an administrator included.
TEST(WindowsReceive, AFolderThatCannotBeWrittenIsRefusedBeforeThePortIsOpened)
{
    const std::string folder = "Z:\\proc";
    if (!IsFolder(folder))
        GTEST_SKIP() << "no folder here refuses new files to everyone";
    const RunResult r = RunTessal({"receive", "--port", "COM231", "--dir", folder});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind(folder + ": cannot write into this folder (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("); choose another with --dir.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("COM231"), std::string::npos) << "the absent port was never tried: " << r.err;
}

} // namespace
