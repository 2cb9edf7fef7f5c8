// What a walk of a dropped item finds that FAT and exFAT cannot hold: names
// they refuse at any depth, links, and names in one folder that differ
// only in case; names they keep, and the same name in two folders, pass.

#include "MediumCheck.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

TEST(MediumCheck, FindsWhatFatCannotHold)
{
    testing::TempFolder folder("fat-check");
    const fs::path item = folder.Path() / "Album";
    fs::create_directories(item / "deep" / "deeper");
    fs::create_directories(item / "other");
    const auto file = [](const fs::path& path) { std::ofstream(path) << "x"; };
    file(item / "fine name (1).jpg");
    file(item / "deep" / "deeper" / "what?.txt");
    file(item / "deep" / "Same.txt");
    file(item / "deep" / "same.TXT");
    file(item / "other" / "same.txt"); // another folder: no clash
    file(item / "other" / "tab\there");
    file(item / "other" / "trailing ");
    fs::create_symlink("../fine name (1).jpg", item / "other" / "link");
    fs::create_directory_symlink("/", item / "root"); // never followed

    std::vector<MediumFinding> findings;
    CheckItemForFat(item.string(), findings);
    struct Case {
        fs::path Path; // one of two names in case only: either may be named
        std::string What;
    } const cases[] = {
        {item / "deep" / "deeper" / "what?.txt", "holds '?'"},
        {item / "deep" / "same.TXT", "differs only in case"},
        {item / "other" / "tab\there", "control character"},
        {item / "other" / "trailing ", "ends in a space"},
        {item / "other" / "link", "symbolic link"},
        {item / "root", "symbolic link"},
    };
    EXPECT_EQ(findings.size(), std::size(cases));
    for (const Case& c : cases) {
        const auto found = std::find_if(findings.begin(), findings.end(), [&](const auto& f) {
            const bool path =
                f.Path == c.Path.string() || (c.What == "differs only in case" &&
                                              f.Path == (item / "deep" / "Same.txt").string());
            return path && f.What.find(c.What) != std::string::npos;
        });
        EXPECT_NE(found, findings.end()) << c.Path << ": " << c.What;
    }

    // The item's own name counts too; a plain file is no folder to walk.
    const fs::path bad = folder.Path() / "a|b";
    file(bad);
    findings.clear();
    CheckItemForFat(bad.string(), findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].What, "the name holds '|', which FAT and exFAT cannot store");
    findings.clear();
    CheckItemForFat((folder.Path() / "gone").string(), findings);
    EXPECT_TRUE(findings.empty());
}

} // namespace
} // namespace sortiva
