// The file-system seam over Win32 calls. Names go to the system as wide text
// (a UTF-8 name is never read in the ANSI code page), and descriptors are
// the C library's, opened in binary mode.
#include "records/PlatformFiles.h"

#include "records/WideText.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>

namespace {

// The C library's name for the last Win32 failure, for the messages that
// strerror makes of it.
void SetErrnoFromLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_NOT_SAME_DEVICE:
        errno = EXDEV;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    default:
        errno = EIO;
        break;
    }
}

DWORD Attributes(const std::string& path)
{
    std::wstring wide;
    if (!WidePath(path, wide))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide.c_str());
}

int OpenWide(const std::string& path, int flags)
{
    std::wstring wide;
    if (!WidePath(path, wide)) {
        errno = EINVAL;
        return -1;
    }
    return _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

} // namespace

int OpenFileToRead(const std::string& path)
{
    int fd = OpenWide(path, _O_RDONLY);
    // The C library refuses a folder as "Permission denied"; say what it is.
    if (fd < 0 && IsFolder(path))
        errno = EISDIR;
    return fd;
}

int CreateNewFile(const std::string& path)
{
    return OpenWide(path, _O_WRONLY | _O_CREAT | _O_EXCL);
}

int CreateTemporaryBeside(const std::string& target, std::string& tempPath)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
    const std::string folder = FolderPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + ".tessal-";
        for (int i = 0; i < 6; ++i)
            name += Letters[pick() % (sizeof Letters - 1)];
        int fd = CreateNewFile(name);
        if (fd >= 0) {
            tempPath = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool SyncFile(int fd)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    if (!FlushFileBuffers(handle)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool MoveOver(const std::string& from, const std::string& to)
{
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!WidePath(from, wideFrom) || !WidePath(to, wideTo)) {
        errno = EINVAL;
        return false;
    }
    // rename() refuses an existing target here; this replaces it, and
    // returns only once the new name is on the disk.
    if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path)
{
    std::wstring wide;
    if (!WidePath(path, wide)) {
        errno = EINVAL;
        return false;
    }
    if (!DeleteFileW(wide.c_str())) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

namespace {

// The volume and the file's number on it: what the inode is elsewhere (the
// C library's st_ino is always 0 here).
bool FileIdentity(const std::string& path, std::uint64_t& volume, std::uint64_t& index)
{
    std::wstring wide;
    if (!WidePath(path, wide))
        return false;
    HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok)
        return false;
    volume = info.dwVolumeSerialNumber;
    index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace

bool SameFile(const std::string& a, const std::string& b)
{
    std::uint64_t volumeA = 0, indexA = 0, volumeB = 0, indexB = 0;
    return FileIdentity(a, volumeA, indexA) && FileIdentity(b, volumeB, indexB) && volumeA == volumeB
        && indexA == indexB;
}

std::string FolderPrefix(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos)
        return path.substr(0, slash + 1);
    // "C:JOB.FLD" is JOB.FLD in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return path.substr(0, 2);
    return std::string();
}
