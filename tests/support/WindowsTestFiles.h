// What Windows tests make of the system's own kinds of files: a named pipe
// nobody writes to or reads, and a large file that takes no room. Windows
// only.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

// A pipe of this process's own, of which the test holds the server's end
// and writes or reads nothing: what a program that took it for a file would
// wait on for ever. One program may open its other end.
class NamedPipe {
public:
    // PIPE_ACCESS_OUTBOUND for a pipe to be read, PIPE_ACCESS_INBOUND for
    // one to be written.
    explicit NamedPipe(DWORD direction)
    {
        std::random_device seed;
        name_ = "\\\\.\\pipe\\tessal-test-" + std::to_string(seed());
        std::wstring wide(name_.begin(), name_.end());
        handle_ = CreateNamedPipeW(wide.c_str(), direction | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr);
        // Listening, so that a program can open the other end.
        connected_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE)
            ConnectNamedPipe(handle_, &connected_);
    }
    ~NamedPipe()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CancelIoEx(handle_, &connected_);
            CloseHandle(handle_);
        }
        CloseHandle(connected_.hEvent);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    OVERLAPPED connected_ {};
};

// A file of `size` bytes that takes no room on the disk.
inline bool MakeSparseFile(const std::string& path, std::uint64_t size)
{
    const std::wstring wide = std::filesystem::u8path(path).wstring();
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr); // where there is such a thing
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}
