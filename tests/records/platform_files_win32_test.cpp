// What only Windows has: backslashes and drives in paths, and 8-bit names.
#include "records/PlatformFiles.h"
#include "records/TextFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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

} // namespace
