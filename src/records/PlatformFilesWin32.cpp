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

bool DescribeOpenFile(int fd, FileKind& kind, std::uint64_t& size)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    size = 0;
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
            SetErrnoFromLastError();
            return false;
        }
        // NUL, CON, a COM port, a pipe: none of them need ever end.
        kind = FileKind::Other;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handle, &info)) {
        SetErrnoFromLastError();
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = FileKind::Folder;
        return true;
    }
    kind = FileKind::Regular;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

int DuplicateStandardInput()
{
    HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    HANDLE copy = nullptr;
    if (input == INVALID_HANDLE_VALUE
        || !DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, FALSE,
                            DUPLICATE_SAME_ACCESS)) {
        errno = EBADF;
        return -1;
    }
    // A console is typed at, and Ctrl+Z is how its input ends; everything
    // else is bytes.
    DWORD mode = 0;
    const bool console = GetFileType(copy) == FILE_TYPE_CHAR && GetConsoleMode(copy, &mode);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_NOINHERIT | (console ? _O_TEXT : 0));
    if (fd < 0) {
        CloseHandle(copy);
        errno = EMFILE;
    }
    return fd;
}

int CreateNewFile(const std::string& path)
{
    return OpenWide(path, _O_WRONLY | _O_CREAT | _O_EXCL);
}

namespace {

// Fills the last six characters of `pattern`, "XXXXXX", with random letters
// and digits until `make` makes what the name names: its result, or `failed`
// when `make` fails for another reason than a name taken (errno set), when
// no name is free after many tries (EEXIST), or when `pattern` does not end
// in six X's (EINVAL).
template <typename Result, typename Make>
Result WithUniqueName(std::string& pattern, Result failed, Make make)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t Random = 6;
    if (pattern.size() < Random || pattern.compare(pattern.size() - Random, Random, "XXXXXX") != 0) {
        errno = EINVAL;
        return failed;
    }
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - Random; i < pattern.size(); ++i)
            pattern[i] = Letters[pick() % (sizeof Letters - 1)];
        std::wstring wide;
        if (!WidePath(pattern, wide)) {
            errno = EINVAL;
            return failed;
        }
        bool taken = false;
        Result made = make(wide, taken);
        if (!taken)
            return made;
    }
    errno = EEXIST;
    return failed;
}

bool NameTaken() { return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS; }

} // namespace

int CreateUniqueFile(std::string& pattern)
{
    return WithUniqueName(pattern, -1, [](const std::wstring& wide, bool& taken) {
        // Shared for removal, so that a handler of Ctrl+C on another thread
        // can remove it while the writer still has it open.
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            taken = NameTaken();
            SetErrnoFromLastError();
            return -1;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_NOINHERIT);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileW(wide.c_str());
            errno = EMFILE;
        }
        return fd;
    });
}

bool CreateUniqueFolder(std::string& pattern)
{
    return WithUniqueName(pattern, false, [](const std::wstring& wide, bool& taken) {
        if (CreateDirectoryW(wide.c_str(), nullptr))
            return true;
        taken = NameTaken();
        SetErrnoFromLastError();
        return false;
    });
}

bool CopyPermissions(int, const std::string&) { return true; }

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

void RemoveFileNow(const char* path)
{
    // The console's handlers run on a thread of their own: this may
    // allocate, unlike a signal handler.
    RemoveFile(path);
}

void RemoveFolderNow(const char* path)
{
    // On the console handler's thread, as RemoveFileNow. A link (a junction)
    // is removed as a link, never followed.
    std::wstring folder;
    if (!WidePath(path, folder))
        return;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW found {};
        HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring entry = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(entry.c_str());
                else
                    DeleteFileW(entry.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    RemoveDirectoryW(folder.c_str());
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

namespace {

// A path as the program shows and uses it, from the system's final name of
// an open file: "\\?\C:\..." becomes "C:\...", "\\?\UNC\server\..." becomes
// "\\server\...".
std::string WithoutLongPathPrefix(const std::wstring& name)
{
    std::string path = Utf8FromWide(name);
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == ':')
        return path.substr(4);
    return path;
}

} // namespace

bool FollowLinks(const std::string& path, std::string& target, FileKind& kind)
{
    std::wstring wide;
    if (!WidePath(path, wide)) {
        errno = EINVAL;
        return false;
    }
    // Opened for no access at all, only to ask what it is: the system
    // follows any link on the way, and no other program is disturbed. A
    // console (CON) opens only for reading or writing.
    constexpr DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(wide.c_str(), 0, Share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : NO_ERROR;
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        handle = CreateFileW(wide.c_str(), GENERIC_WRITE, Share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            error = NO_ERROR;
    }
    if (handle == INVALID_HANDLE_VALUE && error == ERROR_PIPE_BUSY) {
        // A pipe, each of whose ends another program holds.
        target = path;
        kind = FileKind::Other;
        return true;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            SetLastError(error);
            SetErrnoFromLastError();
            return false;
        }
        // A link whose file does not exist: where it points is not asked
        // for here, and the link must not be replaced by a file.
        if (Attributes(path) != INVALID_FILE_ATTRIBUTES) {
            errno = ENOENT;
            return false;
        }
        target = path;
        kind = FileKind::Missing;
        return true;
    }
    target = path;
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        kind = FileKind::Other; // NUL, CON, a port, a pipe
    } else if (!GetFileInformationByHandle(handle, &info)) {
        SetErrnoFromLastError();
        CloseHandle(handle);
        return false;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = FileKind::Folder;
    } else {
        kind = FileKind::Regular;
        // The file's own name, past every link on the way (a symbolic link
        // of Windows, or one of the file system under Wine, which does not
        // show itself as one): that file is the one replaced. Where the
        // system cannot tell, the name as given.
        std::wstring final(MAX_PATH, L'\0');
        DWORD n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n >= final.size()) {
            final.resize(n + 1);
            n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        }
        if (n > 0 && n < final.size()) {
            final.resize(n);
            target = WithoutLongPathPrefix(final);
        }
    }
    CloseHandle(handle);
    return true;
}

std::string FolderOf(const std::string& path)
{
    std::string folder = FolderPrefix(path);
    if (folder.empty())
        return ".";
    const bool driveRoot = folder.size() == 3 && folder[1] == ':';
    const char last = folder.back();
    if (folder.size() > 1 && !driveRoot && (last == '\\' || last == '/'))
        folder.pop_back();
    return folder;
}

std::string PathInFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    if (last == '\\' || last == '/' || (folder.size() == 2 && last == ':'))
        return folder + name;
    return folder + "\\" + name;
}

namespace {

std::uint64_t Ticks(const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Whether the file or folder found was last written `idle` (in 100 ns) or
// more before `now`; written "in the future", by a clock since put back, it
// is not idle.
bool IdleSince(const WIN32_FIND_DATAW& found, std::uint64_t now, std::uint64_t idle)
{
    const std::uint64_t written = Ticks(found.ftLastWriteTime);
    return written <= now && now - written >= idle;
}

// Whether no program holds the file open (a writer on another machine,
// whose process this one cannot see): then it opens unshared.
bool HeldByNoProgram(const std::wstring& path)
{
    HANDLE alone = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (alone == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(alone);
    return true;
}

// Whether every file in `folder` is idle and held by no program.
bool ContentsIdle(const std::wstring& folder, std::uint64_t now, std::uint64_t idle)
{
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool idleAll = true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (!IdleSince(found, now, idle)
            || (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !HeldByNoProgram(folder + L"\\" + name))) {
            idleAll = false;
            break;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return idleAll;
}

} // namespace

void ForEachIdleEntry(const std::string& folder, const std::string& prefix, std::time_t idleSeconds,
                      const std::function<void(const std::string& name, bool isFolder)>& visit)
{
    std::wstring pattern;
    if (!WidePath(PathInFolder(folder, prefix + "*"), pattern))
        return;
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME nowTime {};
    GetSystemTimeAsFileTime(&nowTime);
    const std::uint64_t now = Ticks(nowTime);
    const std::uint64_t idle = static_cast<std::uint64_t>(idleSeconds) * 10000000u; // in 100 ns
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            continue;
        if (!IdleSince(found, now, idle))
            continue;
        const std::string name = Utf8FromWide(found.cFileName);
        // The pattern also matches a short 8.3 name; only the name itself counts.
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::wstring path;
        if (!WidePath(PathInFolder(folder, name), path))
            continue;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder ? !ContentsIdle(path, now, idle) : !HeldByNoProgram(path))
            continue;
        visit(name, isFolder);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

long long CurrentProcessId() { return static_cast<long long>(GetCurrentProcessId()); }

bool ProcessRuns(long long pid)
{
    if (pid <= 0 || pid > 0xFFFFFFFFLL)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but another user's
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}
