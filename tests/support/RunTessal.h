// Runs the built `tessal` as a user would and captures what it printed and
// its exit status. Needs TESSAL_BINARY_DIR (set for every test program).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// How a run is set up beyond its arguments.
struct RunOptions {
    std::string folder = TESSAL_FIXTURES; // the current folder of the run
    // Standard input: these bytes, from a regular file or, with `inputPipe`,
    // through a pipe (a writer that the program leaves unread is let go).
    // Without either, standard input is whatever the test has (on Windows:
    // none).
    std::string input;
    bool hasInput = false;
    bool inputPipe = false;
    // A limit on the program's address space in bytes (0: none), so that a
    // run out of memory can be provoked. POSIX only.
    std::uint64_t addressSpace = 0;
};

inline RunOptions WithInput(std::string input, bool pipe = false)
{
    RunOptions options;
    options.input = std::move(input);
    options.hasInput = true;
    options.inputPipe = pipe;
    return options;
}

// Runs `program ARGS` as `options` say, with standard output and error
// captured (one source per platform: RunProgramPosix.cpp,
// RunProgramWin32.cpp, where ".exe" is added to the program's name).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options);

// `program` and `args` as execv takes them: pointers into `storage`, ending
// in a null pointer. POSIX only.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args,
                                  std::vector<std::string>& storage);

// The number of a process that has just ended, 0 when none could be made.
// Its number is not given to a new process while this program runs (on
// Windows its handle is kept for that; on Linux numbers come round again
// only after tens of thousands of new processes).
long long EndedProcessId();

// Runs `tessal ARGS` as `options` say, the fixtures folder being the current
// folder by default, so that the file names in its messages are the short
// names the test gives.
inline RunResult RunTessalWith(const std::vector<std::string>& args, const RunOptions& options)
{
    return RunProgram(TESSAL_BINARY_DIR "/src/cli/tessal", args, options);
}

inline RunResult RunTessal(const std::vector<std::string>& args, const std::string& folder = TESSAL_FIXTURES)
{
    RunOptions options;
    options.folder = folder;
    return RunTessalWith(args, options);
}
