/*
 * Runs a program through CreateProcessW with its standard handles set to inheritable temporary
 * files, waits for it and reads the files back. The arguments are first joined into one command
 * line, quoted so that the program splits them into the same pieces. Input comes from a file or
 * from a pipe that a thread fills during the wait; whoever holds a handle last closes it and marks
 * it INVALID_HANDLE_VALUE where later code looks again.
 */
#include "support/RunTessal.h"

#include "records/WideText.h"

#include <windows.h>

#include <algorithm>
#include <thread>

namespace {

// One argument as the C library of the started program splits it again.
std::wstring Quoted(const std::wstring& argument)
{
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote, where each is doubled and one more
        // escapes the quote: one backslash and a quote become three backslashes and a quote.
        // Before other characters the run is copied as it is.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so a trailing run is doubled: `C:\my dir\` ends in two
    // backslashes, where a single one would escape that quote.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// An inheritable temporary file that is deleted when closed.
HANDLE CaptureFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    // With 0 as its number GetTempFileNameW creates the file to reserve the name, and
    // CREATE_ALWAYS below then opens over it.
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"trn", 0, name))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// The program wrote through an inherited handle to the same file object, so the file pointer
// stands where its output ended.
std::string ReadAll(HANDLE file)
{
    std::string text;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    return text;
}

// Standard input for a run: `input` in a file the program reads from its
// start, or the reading end of a pipe whose writing end goes to `writeEnd`.
HANDLE InputFor(const RunOptions& options, HANDLE& writeEnd)
{
    writeEnd = INVALID_HANDLE_VALUE;
    if (!options.hasInput)
        return INVALID_HANDLE_VALUE;
    if (options.inputPipe) {
        SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = INVALID_HANDLE_VALUE;
        // Both ends start out inheritable. If the program also held the writing end, it would
        // never see the end of its input.
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return INVALID_HANDLE_VALUE;
        // Only the program's end is inherited.
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        return readEnd;
    }
    HANDLE file = CaptureFile();
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE
        || !WriteFile(file, options.input.data(), static_cast<DWORD>(options.input.size()), &written, nullptr)
        || written != options.input.size()) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    // The program reads from the shared file pointer, which the write above left at the end.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
}

} // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
    RunResult result;
    std::wstring application;
    std::wstring directory;
    if (!WidePath(program + ".exe", application) || !WidePath(options.folder, directory))
        return result;
    // By convention the first item is the program itself. CreateProcessW may write into this
    // buffer, so it is a string that can be modified.
    std::wstring commandLine = Quoted(application);
    for (const std::string& arg : args) {
        std::wstring wide;
        WidePath(arg, wide);
        commandLine += L" " + Quoted(wide);
    }
    HANDLE out = CaptureFile();
    HANDLE err = CaptureFile();
    HANDLE writeEnd = INVALID_HANDLE_VALUE;
    HANDLE in = InputFor(options, writeEnd);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || (options.hasInput && in == INVALID_HANDLE_VALUE))
        return result;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Without input this is INVALID_HANDLE_VALUE, so the program does not get the test's own
    // standard input.
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};
    if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(),
                       &startup, &process)) {
        std::thread writer;
        if (writeEnd != INVALID_HANDLE_VALUE) {
            // The program's end is its own now; a write fails once the
            // program has stopped reading and ended.
            CloseHandle(in);
            in = INVALID_HANDLE_VALUE;
            // A pipe holds only a limited amount, so writing here before the wait could block for
            // as long as the program does not read.
            writer = std::thread([writeEnd, &options] {
                std::size_t done = 0;
                while (done < options.input.size()) {
                    DWORD n = 0;
                    // Pieces of at most 65536 bytes keep the length within a DWORD: 150000 bytes
                    // go as 65536, 65536 and 18928 when each write is taken whole.
                    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(options.input.size() - done, 1 << 16));
                    if (!WriteFile(writeEnd, options.input.data() + done, piece, &n, nullptr) || n == 0)
                        break;
                    done += n;
                }
                // Closing the last writing end is what tells the program that its input is over.
                CloseHandle(writeEnd);
            });
            // The thread owns the handle from here on, so the cleanup below must not close it
            // again.
            writeEnd = INVALID_HANDLE_VALUE;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        // Joined after the program has ended: with no reader left, a blocked write fails and the
        // thread can finish.
        if (writer.joinable())
            writer.join();
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code))
            result.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Still open here only when the program could not be started, since otherwise the writer has
    // taken it over.
    if (writeEnd != INVALID_HANDLE_VALUE)
        CloseHandle(writeEnd);
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    CloseHandle(out);
    CloseHandle(err);
    return result;
}

long long EndedProcessId()
{
    // This test program itself, ended before it runs a line.
    wchar_t self[MAX_PATH + 1];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH + 1))
        return 0;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process))
        return 0;
    // TerminateProcess only starts the ending, so the wait is needed before the process can be
    // called ended. Created suspended, its first thread never gets to run.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    // process.hProcess stays open, so that the number stays the ended one's.
    return static_cast<long long>(process.dwProcessId);
}
