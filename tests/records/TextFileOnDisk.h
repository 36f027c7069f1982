// A fresh folder for each test of the file readers and writers, shared by
// the tests every system runs and those of one system alone.
#pragma once

#include "records/TextFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

inline std::string Contents(const std::string& path)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << path << ": " << error;
    return bytes;
}

class TextFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    std::string Path(const std::string& name) const { return folder_.File(name); }
    int EntriesInDir() const { return folder_.Entries(); }

    TempFolder folder_{"tessal-textfile"};
    const std::string& dir_ = folder_.Path();
};
