// A fresh folder for one test in the system's temporary folder, removed with
// whatever the test left in it. Paths are handed out as UTF-8 text, as the
// program takes them.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "tessal")
    {
        std::random_device seed;
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::filesystem::path candidate = base / (tag + "-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate, ec))
                path_ = candidate.u8string();
        }
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(std::filesystem::u8path(path_), ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Everything in the folder, temporaries included.
    int Entries() const
    {
        int count = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(std::filesystem::u8path(path_), ec), end; !ec && it != end;
             it.increment(ec))
            ++count;
        return count;
    }

private:
    std::string path_;
};
