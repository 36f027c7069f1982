// The commands that read or write files, as the tests of what each does
// with inputs and outputs that are not ordinary files run them, on every
// system.
#pragma once

#include "records/TextFile.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every command that reads a file, with `file` for the input; the send's
// port and the least-squares output are ones that are never reached.
inline std::vector<std::vector<std::string>> ReadingCommands(const std::string& file, const std::string& port,
                                                              const std::string& unwritten)
{
    return {
        {"check", file},
        {"export", file},
        {"import", file},
        {"sort", "alpha", file},
        {"inverse", file, "1", "2"},
        {"transform", file, "--base", "1"},
        {"lsa", "2d", file, "-o", unwritten},
        {"send", "--port", port, file},
    };
}

// Every command that writes a file, before its "-o OUT".
inline std::vector<std::vector<std::string>> WritingCommands()
{
    return {
        {"export", "crd_site.CRD"},           {"import", "--type", "space", "crd_space.TXT"},
        {"sort", "reverse", "crd_site.CRD"},  {"transform", "crd_cogo.CRD", "--base", "1"},
        {"lsa", "2d", "lsa_example.FLD"},
    };
}

// A command line as a trace shows it.
inline std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const auto& a : args)
        text += a + " ";
    return text;
}

// Runs `args` with "-o target" and expects the target to be refused as
// not a regular file, before anything is written.
inline void ExpectTargetRefused(std::vector<std::string> args, const std::string& target)
{
    args.push_back("-o");
    args.push_back(target);
    SCOPED_TRACE(Joined(args));
    const RunResult r = RunTessal(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, target + ": cannot write the file: " + NotRegularFileText + "\n");
}
