// The few file-system calls that differ between Linux and Windows, behind one
// small seam so that the file logic above them is written once. Paths are
// UTF-8 text everywhere in the program; on Windows they reach the system as
// wide text. Files are opened in binary mode, so every byte passes unchanged
// (no CR LF translation, no end at a 0x1A byte), and are not inherited by
// programs this one starts. A call that fails leaves the reason in errno.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// What a name or a descriptor leads to.
enum class FileKind {
    Missing, // nothing by that name
    Regular, // a file on a disk
    Folder,
    Other, // a device (/dev/zero, NUL, CON, a port), a pipe, a socket
};

// A descriptor of the C library for reading `path`, or -1. A folder fails
// with EISDIR. The open itself never waits (a pipe with no writer, a device):
// whether the descriptor may be read is for DescribeOpenFile to tell.
int OpenFileToRead(const std::string& path);

// What the open descriptor `fd` is, and its size in bytes when it is a
// regular file (else 0). False when the system cannot tell.
bool DescribeOpenFile(int fd, FileKind& kind, std::uint64_t& size);

// A descriptor of its own for standard input, in binary mode (on Windows a
// console stays in text mode, so that Ctrl+Z ends what is typed), closed
// without closing standard input; -1 when there is none.
int DuplicateStandardInput();

// A new file at `path`, for writing, or -1; EEXIST when the name is taken
// (an existing file is never opened). Permissions are the user's defaults.
int CreateNewFile(const std::string& path);

// A new, empty file for writing, named by `pattern` with its last six
// characters, which must be "XXXXXX", replaced in place (the text is not
// moved) to make a name not taken; -1 when none can be made. On Windows the
// file may be removed (RemoveFileNow) while it is still open: the system
// removes it then as it is closed.
int CreateUniqueFile(std::string& pattern);

// The same for a new, empty folder of the user's (on POSIX only the user
// may enter it); false with errno when none can be made.
bool CreateUniqueFolder(std::string& pattern);

// Gives the file open as `fd` the permissions `model` has, or, when there is
// no such file, the user's defaults for a new file. Nothing to do on
// Windows, whose files take the folder's.
bool CopyPermissions(int fd, const std::string& model);

// Everything written to `fd` is on the disk when this returns true.
bool SyncFile(int fd);

// Puts the file `from` in the place of `to` in one step, replacing a file
// already there: a reader sees the old file or the new one, never a mixture.
// The two are in one folder.
bool MoveOver(const std::string& from, const std::string& to);

bool RemoveFile(const std::string& path);
// The same for a handler of a signal or a console event, with nothing to
// give back: on POSIX it makes only the calls a signal handler may make.
void RemoveFileNow(const char* path);

// Removes the folder at `path` with the files in it (what a library wrote
// there under names of its own), for a handler of a signal or a console
// event as well as for ordinary code. On Linux it makes only calls a signal
// handler may make: the folder is listed through its descriptor into a
// buffer on the stack, without the C library's directory streams, which
// allocate. A link is not followed: a link named `path`, or one in the
// folder, is removed as a link. Elsewhere on POSIX only an empty folder goes.
void RemoveFolderNow(const char* path);

bool IsFolder(const std::string& path);
bool FileExists(const std::string& path);

// What writing to `path` is to replace: a symbolic link is followed (the
// file it points to, which need not exist yet, is to be replaced and the
// link kept), to the name in `target` and what it is in `kind`. False, with
// errno, when the name cannot be followed (a loop of links, a folder on the
// way that cannot be searched).
bool FollowLinks(const std::string& path, std::string& target, FileKind& kind);

// True when both names lead to one and the same file (a second spelling, a
// link); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a path with its last separator ("data/" of
// "data/JOB.FLD"), empty for a bare name. On Windows '\' separates too, and
// "C:" alone is a folder ("C:" of "C:JOB.FLD").
std::string FolderPrefix(const std::string& path);
// The folder a path is in, as a name that can be listed: "." for a bare
// name, "/" (on Windows also "C:\" or "C:") for one at the top.
std::string FolderOf(const std::string& path);
// The path of `name` in `folder`.
std::string PathInFolder(const std::string& folder, const std::string& name);

// Calls `visit` with the name of every regular file and every folder in
// `folder` whose name begins with `prefix` and that has not been written to
// for `idleSeconds`, nor has any file in it (a folder), and that, on POSIX,
// belongs to this user, on Windows no program holds open, nor any file in it
// (which a program on another machine sharing the folder may). `isFolder`
// tells which it is. A link is neither.
void ForEachIdleEntry(const std::string& folder, const std::string& prefix, std::time_t idleSeconds,
                      const std::function<void(const std::string& name, bool isFolder)>& visit);

// This process's number, and whether the process with number `pid` runs
// (on this machine; one that cannot be looked at, another user's, counts as
// running).
long long CurrentProcessId();
bool ProcessRuns(long long pid);
