// Runs the built `tessal` as a user would and captures what it printed and
// its exit status. Needs TESSAL_BINARY_DIR (set for every test program).
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program ARGS` in `folder` with standard output and error captured
// (one source per platform: RunProgramPosix.cpp, RunProgramWin32.cpp).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

// Runs `tessal ARGS` in `folder` (the fixtures by default), so that the file names in its messages are
// the short names the test gives.
inline RunResult RunTessal(const std::vector<std::string>& args, const std::string& folder = TESSAL_FIXTURES)
{
    return RunProgram(TESSAL_BINARY_DIR "/src/cli/tessal", args, folder);
}
