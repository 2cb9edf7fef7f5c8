#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace sortiva::testing {

// A fresh folder for one test, named after it, removed with everything in it
// when the test ends (permissions a test took away are given back first).
class TempFolder {
public:
    explicit TempFolder(const char* kind)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "sortiva-";
        name += kind;
        name += '-';
        name += std::to_string(getpid());
        if (test) {
            name += "-";
            name += test->name();
        }
        // A parameterised test is named "Test/Case": one folder, not two.
        std::replace(name.begin(), name.end(), '/', '.');
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace sortiva::testing
