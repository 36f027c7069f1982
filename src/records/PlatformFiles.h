// The few file-system calls that differ between Linux and Windows, behind one
// small seam so that the file logic above them is written once. Paths are
// UTF-8 text everywhere in the program; on Windows they reach the system as
// wide text. Files are opened in binary mode, so every byte passes unchanged
// (no CR LF translation, no end at a 0x1A byte), and are not inherited by
// programs this one starts. A call that fails leaves the reason in errno.
#pragma once

#include <string>

// A descriptor of the C library for reading `path`, or -1. A folder fails
// with EISDIR.
int OpenFileToRead(const std::string& path);

// A new file at `path`, for writing, or -1; EEXIST when the name is taken
// (an existing file is never opened). Permissions are the user's defaults.
int CreateNewFile(const std::string& path);

// A new, empty temporary file ".tessal-XXXXXX" in the folder of `target`,
// with the permissions `target` has where the system has them (else the
// user's defaults). Gives its descriptor and puts its path into `tempPath`,
// or gives -1.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath);

// Everything written to `fd` is on the disk when this returns true.
bool SyncFile(int fd);

// Puts the file `from` in the place of `to` in one step, replacing a file
// already there: a reader sees the old file or the new one, never a mixture.
// The two are in one folder.
bool MoveOver(const std::string& from, const std::string& to);

bool RemoveFile(const std::string& path);

bool IsFolder(const std::string& path);
bool FileExists(const std::string& path);

// True when both names lead to one and the same file (a second spelling, a
// link); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a path with its last separator ("data/" of
// "data/JOB.FLD"), empty for a bare name. On Windows '\' separates too, and
// "C:" alone is a folder ("C:" of "C:JOB.FLD").
std::string FolderPrefix(const std::string& path);
