// Puts a file's or a folder's last write time into the past, as a file
// left there a while ago shows it (Windows' C++ library sets no folder's
// time, so the system is asked directly there).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

inline bool MakeOlder(const std::string& path, std::chrono::seconds age)
{
#if defined(_WIN32)
    HANDLE handle = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks {};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(age.count()) * 10000000ULL; // in 100 ns
    FILETIME then {};
    then.dwLowDateTime = ticks.LowPart;
    then.dwHighDateTime = ticks.HighPart;
    const bool set = SetFileTime(handle, nullptr, nullptr, &then) != 0;
    CloseHandle(handle);
    return set;
#else
    std::error_code failed;
    std::filesystem::last_write_time(std::filesystem::u8path(path), std::filesystem::file_time_type::clock::now() - age,
                                     failed);
    return !failed;
#endif
}
