// The file-system seam over POSIX calls.
#include "records/PlatformFiles.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace {

mode_t DefaultMode()
{
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // result is 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Never gives Missing, and a link seen through lstat would come out as Other, so FollowLinks deals
// with both before it asks.
FileKind KindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    return FileKind::Other;
}

} // namespace

int OpenFileToRead(const std::string& path)
{
    // Not waiting: opening a pipe for reading would block until something
    // writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only the open was not to wait; reads from the descriptor block as usual again.
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool DescribeOpenFile(int fd, FileKind& kind, std::uint64_t& size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    kind = KindOf(st);
    size = kind == FileKind::Regular && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

int DuplicateStandardInput() { return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0); }

int CreateNewFile(const std::string& path)
{
    // O_EXCL makes the check for the name and the creation one step, so no other program can slip
    // a file in between.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The X's are overwritten in the string's own buffer, so the caller finds the chosen name in
// `pattern`.
int CreateUniqueFile(std::string& pattern) { return ::mkstemp(pattern.data()); }

bool CreateUniqueFolder(std::string& pattern) { return ::mkdtemp(pattern.data()) != nullptr; }

bool CopyPermissions(int fd, const std::string& model)
{
    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones for the user's umask rather than mkstemp's 0600.
    struct stat st {};
    // The mask 07777 drops the file type and keeps the permission bits: 0100644 becomes 0644.
    mode_t mode = ::stat(model.c_str(), &st) == 0 ? (st.st_mode & 07777) : DefaultMode();
    // fchmod does not apply the umask, which is why DefaultMode has taken it off already.
    return ::fchmod(fd, mode) == 0;
}

// Belongs before MoveOver: after a crash the final name could otherwise lead to contents that
// never reached the disk.
bool SyncFile(int fd) { return ::fsync(fd) == 0; }

bool MoveOver(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void RemoveFileNow(const char* path) { ::unlink(path); }

void RemoveFolderNow(const char* path)
{
#if defined(__linux__)
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        // The kernel's records are read in place as dirent64, so the buffer needs that type's
        // alignment.
        alignas(alignof(struct dirent64)) char buffer[4096];
        // Removing entries while the listing is read may carry others past
        // the reading position: the folder is read again from its start
        // until a reading removes nothing. A few readings are all a folder
        // of one output's files takes.
        for (int reading = 0; reading < 8; ++reading) {
            bool removed = false;
            ::lseek(dir, 0, SEEK_SET);
            ssize_t n;
            while ((n = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
                for (ssize_t at = 0; at < n;) {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                    // Records vary in length. The step comes before the test for "." and "..",
                    // whose `continue` would otherwise meet the same record for ever.
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                        continue;
                    // Tried as a file or link first, then as an empty folder. Only a success
                    // counts as removed, so an entry that cannot go does not cause another
                    // reading.
                    if (::unlinkat(dir, name, 0) == 0 || ::unlinkat(dir, name, AT_REMOVEDIR) == 0)
                        removed = true;
                }
            }
            if (!removed)
                break;
        }
        ::close(dir);
    }
#endif
    ::rmdir(path);
}

bool IsFolder(const std::string& path)
{
    // stat follows links, so a link to a folder counts as a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Goes from link to link by hand, with lstat at each name, because the caller needs the last name
// even when nothing exists there yet.
bool FollowLinks(const std::string& path, std::string& target, FileKind& kind)
{
    constexpr int MaxLinks = 40; // as the system allows in one path
    std::string current = path;
    // Looks at up to 41 names: the one given and one after each of 40 links.
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // Only ENOENT means the name is free; any other error leaves open what is there, so it
            // is passed on in errno.
            if (errno != ENOENT)
                return false;
            target = current;
            kind = FileKind::Missing;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            kind = KindOf(st);
            return true;
        }
        // Some file systems, such as /proc, give a link's size as 0, hence the 255. The extra byte
        // shows a cut-off text: for a size of 10 the buffer holds 11, and a result of 11 may be
        // incomplete.
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) >= link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        // readlink writes no terminating null, so the length has to be given.
        const std::string points(link.data(), static_cast<std::size_t>(n));
        // A relative link counts from the folder the link is in, not from the current one:
        // "new.fld" read from "data/JOB.FLD" leads to "data/new.fld".
        current = !points.empty() && points[0] == '/' ? points : FolderOf(current) + "/" + points;
    }
    errno = ELOOP;
    return false;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    // Inode numbers are unique only within one file system, so the device must match too. Hard
    // links to one file count as the same.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

std::string FolderPrefix(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // For "/JOB.FLD" the cut below would leave an empty string instead of the root.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// `folder` must not be empty, or the name would land in the root; FolderOf never returns an empty
// one.
std::string PathInFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

namespace {

bool IdleSince(const struct stat& st, std::time_t now, std::time_t idleSeconds)
{
    // A time in the future makes the difference negative, so such an entry is not idle for any
    // positive `idleSeconds`.
    return now - st.st_mtime >= idleSeconds;
}

// Whether nothing in the folder `name` of `parent` has been written to for
// `idleSeconds` (a file being written there by a process that still runs
// keeps it from being idle, whatever the folder's own time says).
bool ContentsIdle(int parent, const char* name, std::time_t now, std::time_t idleSeconds)
{
    // A folder that cannot be opened counts as in use, so the caller leaves it alone.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // From here the stream owns `fd`, and closedir closes it; only when fdopendir fails is it
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool idle = true;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        struct stat st {};
        // One level deep: a folder inside is judged by its own time, not by what it holds. An
        // entry that cannot be looked at counts as busy.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IdleSince(st, now, idleSeconds)) {
            idle = false;
            break;
        }
    }
    ::closedir(dir);
    return idle;
}

} // namespace

void ForEachIdleEntry(const std::string& folder, const std::string& prefix, std::time_t idleSeconds,
                      const std::function<void(const std::string& name, bool isFolder)>& visit)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Taken once, so that all entries and their contents are measured against the same moment.
    const std::time_t now = std::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
        // Nothing else here skips "." and "..", so the prefix has to be one that they do not begin
        // with.
        if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || st.st_uid != ::getuid()
            || !IdleSince(st, now, idleSeconds))
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        // Costs a listing of its own, so it comes after the cheaper tests.
        if (isFolder && !ContentsIdle(::dirfd(dir), entry->d_name, now, idleSeconds))
            continue;
        // Passes the bare name; the visitor joins it to `folder` itself.
        visit(entry->d_name, isFolder);
    }
    ::closedir(dir);
}

long long CurrentProcessId() { return static_cast<long long>(::getpid()); }

bool ProcessRuns(long long pid)
{
    // Signal 0 sends nothing and only checks the process; EPERM means that it exists but belongs
    // to another user. `pid` must be positive, as kill takes 0 and negative numbers for groups of
    // processes.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
