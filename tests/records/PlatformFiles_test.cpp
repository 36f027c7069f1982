// The file-system seam as the program's file code meets it, on every system
// the program is built for: bytes pass unchanged, names in any script reach
// the system as their characters, and files are told apart by identity.
#include "records/FileNames.h"
#include "records/PlatformFiles.h"
#include "records/TextFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }
    TempFolder folder_{"tessal-platform"};
};

TEST_F(PlatformFiles, EveryByteSurvivesAWriteAndARead)
{
    // A 0x1A byte once ended a file read in text mode, and a line feed
    // written in text mode came back as CR LF.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string contents = "P1,1,2\r\n\x1A" "after the SUB byte\r\n" + all + "\nlast\n";
    const std::string path = folder_.File("bytes.CRD");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, contents, error)) << error;
    std::string back;
    ASSERT_TRUE(ReadFileBytes(path, back, error)) << error;
    EXPECT_EQ(back, contents);
    TextLines lines;
    ASSERT_TRUE(ReadTextLines(path, lines, error)) << error;
    EXPECT_EQ(lines, SplitLines(contents));
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "\x1A" "after the SUB byte");
}

TEST_F(PlatformFiles, SameFileTellsFilesApartByIdentity)
{
    // Windows' C library gives every file the inode 0, which made any two
    // files one file.
    std::string error;
    const std::string a = folder_.File("A.FLD");
    const std::string b = folder_.File("B.FLD");
    ASSERT_TRUE(WriteFileAtomically(a, "one", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(b, "one", error)) << error;
    EXPECT_TRUE(SameFile(a, a));
    EXPECT_TRUE(SameFile(a, folder_.Path() + "/./A.FLD")) << "another spelling of the same file";
    EXPECT_FALSE(SameFile(a, b)) << "two files with the same contents";
    EXPECT_FALSE(SameFile(a, folder_.File("MISSING.FLD")));
}

TEST_F(PlatformFiles, NamesInAnyScriptAreTheNamesOnDisk)
{
    // UTF-8 inside the program; the system must see the characters, not the
    // bytes read in some code page.
    const std::string name = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\xA9.CRD"; // "Łódź Ω.CRD"
    const std::string path = folder_.File(name);
    std::string error;
    ASSERT_TRUE(WriteTextLines(path, {"1,2,3"}, error)) << error;
    TextLines lines;
    ASSERT_TRUE(ReadTextLines(path, lines, error)) << error;
    EXPECT_EQ(lines, TextLines{"1,2,3"});
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(IsFolder(path));
    EXPECT_TRUE(IsFolder(folder_.Path()));

    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder_.Path())))
        listed.push_back(entry.path().filename().u8string());
    EXPECT_EQ(listed, std::vector<std::string>{name}) << "one file, under its own name, no temporary left";

    errno = 0;
    EXPECT_EQ(CreateNewFile(path), -1) << "an existing file is never opened for a new one";
    EXPECT_EQ(errno, EEXIST);
    const int fd = CreateNewFile(folder_.File("NEW \xCE\xA9.TXT"));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(SyncFile(fd));
    ::close(fd);
    EXPECT_TRUE(RemoveFile(folder_.File("NEW \xCE\xA9.TXT")));
    EXPECT_FALSE(FileExists(folder_.File("NEW \xCE\xA9.TXT")));
}

TEST(FileNames, TheNamePartFollowsEitherSeparatorOrADrive)
{
    struct Row {
        std::string path;
        std::string name;
        const char* why;
    };
    const Row rows[] = {
        {"JOB.FLD", "JOB.FLD", "a bare name"},
        {"data/JOB.FLD", "JOB.FLD", "a slash"},
        {"C:\\JOBS\\2024\\JOB.FLD", "JOB.FLD", "backslashes"},
        {"C:\\JOBS/mixed\\JOB.FLD", "JOB.FLD", "both separators in one path"},
        {"C:JOB.FLD", "JOB.FLD", "a drive without a folder"},
        {"\\\\server\\share\\JOB.FLD", "JOB.FLD", "a network path"},
        {"data/", "", "a folder alone"},
        {"1:JOB.FLD", "1:JOB.FLD", "only a letter names a drive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(FileNamePart(row.path), row.name);
    }
}

TEST(FileNames, TheFolderPrefixKeepsItsSeparator)
{
    EXPECT_EQ(FolderPrefix("JOB.FLD"), "");
    EXPECT_EQ(FolderPrefix("data/JOB.FLD"), "data/");
    EXPECT_EQ(FolderPrefix("/JOB.FLD"), "/");
}

} // namespace
