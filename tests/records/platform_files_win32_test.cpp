// What only Windows has: backslashes and drives in paths, 8-bit names, and
// its own devices and pipes, which no reader or writer may take for files.
#include "records/PlatformFiles.h"
#include "records/TextFile.h"

#include "support/FileAge.h"
#include "support/RunTessal.h"
#include "support/TempFolder.h"
#include "support/WindowsTestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(WindowsPaths, TheFolderPrefixTakesBackslashesAndDrives)
{
    EXPECT_EQ(FolderPrefix("C:\\JOBS\\JOB.FLD"), "C:\\JOBS\\");
    EXPECT_EQ(FolderPrefix("C:\\JOB.FLD"), "C:\\");
    EXPECT_EQ(FolderPrefix("C:JOB.FLD"), "C:");
    EXPECT_EQ(FolderPrefix("\\\\server\\share\\JOB.FLD"), "\\\\server\\share\\");
    EXPECT_EQ(FolderPrefix("data/sub\\JOB.FLD"), "data/sub\\");
}

TEST(WindowsPaths, AFileNamedWithBackslashesIsReplacedInItsOwnFolder)
{
    TempFolder folder("tessal-backslash");
    ASSERT_TRUE(folder.Ok());
    std::filesystem::path native = std::filesystem::u8path(folder.Path());
    std::filesystem::create_directory(native / "sub");
    const std::string path = native.make_preferred().u8string() + "\\sub\\OUT.CRD";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "old\r\n", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "new\r\n", error)) << error;
    std::string back;
    ASSERT_TRUE(ReadFileBytes(path, back, error)) << error;
    EXPECT_EQ(back, "new\r\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(native / "sub")) {
        EXPECT_EQ(entry.path().filename().u8string(), "OUT.CRD") << "the temporary was made beside the file";
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(folder.Entries(), 1);
}

TEST(WindowsPaths, AnEightBitNameIsTakenAsLatin1)
{
    // A name the calculator sent in its 8-bit text: 0xC9 alone is not UTF-8.
    TempFolder folder("tessal-latin1");
    ASSERT_TRUE(folder.Ok());
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder.File("CAF\xC9.FLD"), "x", error)) << error;
    const std::wstring expected = std::filesystem::u8path(folder.Path()).wstring() + L"/CAF\u00C9.FLD";
    FILE* f = _wfopen(expected.c_str(), L"rb");
    EXPECT_NE(f, nullptr);
    if (f)
        std::fclose(f);
}

TEST(WindowsFiles, EveryReaderRefusesDevicesPipesAndFilesBeyondTheLimit)
{
    // Windows' twins of /dev/null, a FIFO nobody writes to and /dev/zero:
    // the null device, a named pipe (one for each reader: an end once
    // opened is taken), and a serial port.
    TempFolder folder("tessal-endless");
    ASSERT_TRUE(folder.Ok());
    std::vector<std::unique_ptr<NamedPipe>> pipes;
    auto newPipe = [&pipes] {
        pipes.push_back(std::make_unique<NamedPipe>(PIPE_ACCESS_OUTBOUND));
        EXPECT_TRUE(pipes.back()->Ok());
        return pipes.back()->Name();
    };
    const std::string big = folder.File("BIG.FLD");
    ASSERT_TRUE(MakeSparseFile(big, MaxInputBytes + 1));
    struct Row {
        std::function<std::string()> path;
        std::string reason;
    };
    std::vector<Row> rows = {
        {[] { return std::string("NUL"); }, NotRegularFileText},
        {newPipe, NotRegularFileText},
        {[&] { return big; }, InputTooLargeText},
    };
    if (const char* port = std::getenv("TESSAL_SILENT_PORT"))
        rows.push_back({[port] { return std::string("\\\\.\\") + port; }, NotRegularFileText});
    for (const Row& row : rows) {
        // A reader that takes a row would hang on the rows after it.
        if (::testing::Test::HasFailure())
            break;
        SCOPED_TRACE(row.path());
        std::string error;
        std::string bytes = "untouched";
        EXPECT_FALSE(ReadFileBytes(row.path(), bytes, error));
        EXPECT_EQ(error, row.reason);
        EXPECT_EQ(bytes, "untouched");
        TextLineReader reader;
        error.clear();
        EXPECT_FALSE(reader.Open(row.path(), error));
        EXPECT_EQ(error, row.reason);
    }
    ASSERT_TRUE(MakeSparseFile(big, MaxInputBytes));
    TextLineReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(big, error)) << "exactly the limit is read: " << error;
}

TEST(WindowsFiles, OnlyARegularFileIsReplaced)
{
    // Renaming over the null device or a pipe would fail or worse; a
    // folder is named as one.
    TempFolder folder("tessal-targets");
    ASSERT_TRUE(folder.Ok());
    NamedPipe pipe(PIPE_ACCESS_INBOUND);
    ASSERT_TRUE(pipe.Ok());
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder.File("SUB"))));
    const struct {
        std::string path;
        std::string reason;
    } rows[] = {
        {"NUL", NotRegularFileText},
        {pipe.Name(), NotRegularFileText},
        {folder.File("SUB"), std::strerror(EISDIR)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        AtomicFileWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Open(row.path, error));
        EXPECT_EQ(error, row.reason);
    }
    EXPECT_EQ(folder.Entries(), 1) << "no temporary is left behind";
}

TEST(WindowsFiles, ATemporaryIsRemovedWhileItsWriterStillHoldsIt)
{
    // Ctrl+C is handled on a thread of its own while the writer goes on:
    // the temporary must go even though it is open.
    TempFolder folder("tessal-held");
    ASSERT_TRUE(folder.Ok());
    std::string error;
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("OUT.CRD"), error)) << error;
    writer.Append("unfinished");
    ASSERT_EQ(folder.Entries(), 1);
    const std::string temporary = std::filesystem::directory_iterator(std::filesystem::u8path(folder.Path()))
                                      ->path()
                                      .u8string();
    RemoveTemporaryFilesFromThread();
    // Gone at once, or at the latest when the writer lets go of it, as
    // the program's end does.
    writer.Append("more after the removal");
    EXPECT_FALSE(writer.Commit(error)) << "nothing is put in place from a removed temporary";
    EXPECT_EQ(folder.Entries(), 0);
    EXPECT_FALSE(FileExists(folder.File("OUT.CRD")));
    EXPECT_FALSE(FileExists(temporary));
}

TEST(WindowsFiles, ATemporaryThatAProgramHoldsOpenIsNeverTakenForStale)
{
    // A write on another machine into a shared folder: its process is not
    // one this machine can see, and the time the folder shows of an open
    // file may lag behind its writes.
    TempFolder folder("tessal-shared");
    ASSERT_TRUE(folder.Ok());
    const long long dead = EndedProcessId();
    ASSERT_GT(dead, 0);
    namespace fs = std::filesystem;
    const std::string held = folder.File(".tessal-" + std::to_string(dead) + "-held01");
    const std::string left = folder.File(".tessal-" + std::to_string(dead) + "-left01");
    // A staging folder, in which a program still writes one of the files.
    const std::string heldStage = folder.File(".tessal-" + std::to_string(dead) + "-held02");
    const std::string heldInStage = heldStage + "\\OUT.gpkg";
    ASSERT_TRUE(fs::create_directory(fs::u8path(heldStage)));
    for (const std::string& path : {held, left, heldInStage})
        ASSERT_TRUE(std::ofstream(fs::u8path(path)).good());
    for (const std::string& path : {held, left, heldInStage, heldStage})
        ASSERT_TRUE(MakeOlder(path, std::chrono::minutes(2))) << path;
    // Held as a writer holds its temporary: open to removal by others.
    std::vector<HANDLE> holders;
    for (const std::string& path : {held, heldInStage}) {
        holders.push_back(CreateFileW(fs::u8path(path).wstring().c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(holders.back(), INVALID_HANDLE_VALUE);
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder.File("NEW.CRD"), "data", error)) << error;
    for (HANDLE holder : holders)
        CloseHandle(holder);
    // (A removal while it is open would take effect now, as it is closed.)
    EXPECT_TRUE(fs::exists(fs::u8path(held))) << "held open: kept";
    EXPECT_TRUE(fs::exists(fs::u8path(heldInStage))) << "a file in it held open: the folder is kept";
    EXPECT_FALSE(fs::exists(fs::u8path(left))) << "left behind: removed";
}

} // namespace
