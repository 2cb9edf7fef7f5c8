// Building onto a real exFAT file system, which ignores case and has no
// owners, modes or links: names that differ only in case are both kept,
// numbered as any other clash; the data is built and what the file system
// cannot hold is said once per build; a link is reported and kept.
#include "BuildFixture.h"
#include "ExfatImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva {
namespace {

namespace fs = std::filesystem;

// Move: the sources lie on the exFAT file system too; MoveAcross: on the
// test's own, as Copy.
using testing::Mode;
using testing::ModeName;

struct ExfatCase {
    const char* Name;
    std::function<void(const fs::path& sources)> Prepare;
    std::vector<std::string> Items;                          // under the sources, all group 1
    std::vector<std::pair<std::string, std::string>> Expect; // under Sortiva.1: At()
    std::string Problem = {}; // the problem expected, in part; empty: none
};
void PrintTo(const ExfatCase& c, std::ostream* out)
{
    *out << c.Name;
}

using testing::BuildFixture;

const ExfatCase ExfatCases[] = {
    {"FilesDifferingInCase",
     [](const fs::path& s) {
         BuildFixture::Write(s / "one/Readme.txt", "one");
         BuildFixture::Write(s / "two/README.txt", "two");
     },
     {"one/Readme.txt", "two/README.txt"},
     {{"Readme.txt", "one"}, {"README (2).txt", "two"}}},
    {"FoldersDifferingInCase", // never merged
     [](const fs::path& s) {
         BuildFixture::Write(s / "a/Photos/x", "x");
         BuildFixture::Write(s / "b/photos/y", "y");
     },
     {"a/Photos", "b/photos"},
     {{"Photos/x", "x"}, {"Photos/y", "<none>"}, {"photos (2)/y", "y"}}},
    {"AccentedLettersDifferingInCase",
     [](const fs::path& s) {
         BuildFixture::Write(s / "a/\xc3\x89t\xc3\xa9.txt", "1"); // Été.txt
         BuildFixture::Write(s / "b/\xc3\xa9T\xc3\x89.txt", "2"); // éTÉ.txt
     },
     {"a/\xc3\x89t\xc3\xa9.txt", "b/\xc3\xa9T\xc3\x89.txt"},
     {{"\xc3\x89t\xc3\xa9.txt", "1"}, {"\xc3\xa9T\xc3\x89 (2).txt", "2"}}},
    {"EntriesDifferingInCaseInAFolder", // reported, the source kept whole
     [](const fs::path& s) {
         BuildFixture::Write(s / "D/a.txt", "a");
         BuildFixture::Write(s / "D/A.txt", "A");
     },
     {"D"},
     {{"D/a.txt", "<any>"}},
     "has the name of another entry of its folder"},
    {"LinkCannotBeHeld",
     [](const fs::path& s) {
         BuildFixture::Write(s / "f.txt", "f");
         fs::create_directories(s / "d");
         fs::create_symlink("../f.txt", s / "d/link");
     },
     {"f.txt", "d"},
     {{"f.txt", "f"}, {"d/link", "<none>"}},
     "is a link, which the file system of the group folder cannot hold"},
};

class OntoExfat : public BuildFixture,
                  public ::testing::WithParamInterface<std::tuple<ExfatCase, Mode>> {};

TEST_P(OntoExfat, CaseClashesNumberedLossesSaidOnce)
{
    const auto& [c, mode] = GetParam();
    testing::ExfatImage exfat(root_);
    if (!exfat.WhyNot().empty())
        GTEST_SKIP() << exfat.WhyNot();
    const fs::path sources = mode == Mode::Move ? exfat.Mount() / "src" : root_ / "src";
    if (mode == Mode::Move && std::string(c.Name) == "LinkCannotBeHeld")
        GTEST_SKIP() << "exFAT cannot hold the link to move";
    if (mode == Mode::Move && std::string(c.Name) == "EntriesDifferingInCaseInAFolder")
        GTEST_SKIP() << "exFAT cannot hold the two names to move";
    c.Prepare(sources);
    ItemTable items;
    for (const std::string& item : c.Items)
        items.push_back(Item((sources / item).string(), 1));
    BuildRequest request = Request(2, 0, mode != Mode::Copy, exfat.Mount().string());
    const BuildReport report = BuildGroups(items, request);

    const fs::path group = exfat.Mount() / "Sortiva.1";
    for (const auto& [path, what] : c.Expect)
        if (what != "<any>") {
            EXPECT_EQ(At(group / path), what) << path;
        }
    if (c.Problem.empty()) {
        EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    } else {
        // and, for a move, that the source was kept
        ASSERT_EQ(report.Problems.size(), mode == Mode::Copy ? 1u : 2u) << Problems(report);
        EXPECT_NE(report.Problems[0].What.find(c.Problem), std::string::npos)
            << report.Problems[0].What;
    }
    // Modes and owners the file system cannot hold: said once, whatever
    // the number of files.
    EXPECT_LE(report.Notes.size(), 1u);
    std::size_t built = 0;
    for (auto it = fs::recursive_directory_iterator(group);
         it != fs::recursive_directory_iterator(); ++it)
        built += it->is_regular_file() ? 1 : 0;
    if (mode == Mode::Copy || c.Problem.empty()) { // a failed move builds nothing of the item
        EXPECT_EQ(built, std::count_if(c.Expect.begin(), c.Expect.end(),
                                       [](const auto& e) { return e.second != "<none>"; }));
    }
    for (const FileItem& item : items) {
        const bool kept = !c.Problem.empty() && item.Path.find("/f.txt") == std::string::npos;
        EXPECT_EQ(fs::exists(fs::symlink_status(item.Path)), mode == Mode::Copy || kept)
            << item.Path;
    }
    EXPECT_TRUE(Temporaries(exfat.Mount()).empty());
}

INSTANTIATE_TEST_SUITE_P(, OntoExfat,
                         ::testing::Combine(::testing::ValuesIn(ExfatCases),
                                            ::testing::Values(Mode::Copy, Mode::Move,
                                                              Mode::MoveAcross)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    ModeName(std::get<1>(info.param));
                         });

// What exFAT cannot hold of a copy, said once for the whole build.
using ExfatBuild = BuildFixture;

TEST_F(ExfatBuild, LossesAreSaidOncePerBuild)
{
    testing::ExfatImage exfat(root_);
    if (!exfat.WhyNot().empty())
        GTEST_SKIP() << exfat.WhyNot();
    ItemTable items;
    for (int i = 0; i < 5; ++i) {
        const std::string path = Src("f" + std::to_string(i), "data");
        chmod(path.c_str(), 0640);
        items.push_back(Item(path, 1 + i % 2));
    }
    const BuildReport report = BuildGroups(items, Request(3, 0, false, exfat.Mount().string()));
    EXPECT_TRUE(report.Problems.empty()) << Problems(report);
    ASSERT_EQ(report.Notes.size(), 1u);
    EXPECT_NE(report.Notes[0].find("permissions"), std::string::npos) << report.Notes[0];
    EXPECT_EQ(At(exfat.Mount() / "Sortiva.1/f4"), "data");
}

} // namespace
} // namespace sortiva
