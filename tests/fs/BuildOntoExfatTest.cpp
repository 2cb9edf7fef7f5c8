// Building onto a real exFAT file system, which ignores case and has no
// owners, modes or links: names that differ only in case are both kept,
// numbered as any other clash; the data is built and what the file system
// cannot hold is said once per build; a link is reported and kept. Case is
// exFAT's, by its up-case table, not the C library's.
#include "BuildFixture.h"
#include "ExfatImage.h"
#include "ExfatUpcase.h"
#include "ItemNames.h"
#include "RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    bool Pieces = false;      // items are pieces, kept from their second component on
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
    {"FinalAndMedialSigma", // one letter to exFAT, two to towlower
     [](const fs::path& s) {
         BuildFixture::Write(s / "one/\xcf\x83.txt", "1"); // σ.txt
         BuildFixture::Write(s / "two/\xcf\x82.txt", "2"); // ς.txt
     },
     {"one/\xcf\x83.txt", "two/\xcf\x82.txt"},
     {{"\xcf\x83.txt", "1"}, {"\xcf\x82 (2).txt", "2"}}},
    {"GreekWordInBothCases",
     [](const fs::path& s) {
         BuildFixture::Write(s / "one/\xce\x9d\xce\x9f\xce\x9c\xce\x9f\xce\xa3.pdf",
                             "upper"); // ΝΟΜΟΣ.pdf
         BuildFixture::Write(s / "two/\xce\xbd\xce\xbf\xce\xbc\xce\xbf\xcf\x82.pdf",
                             "lower"); // νομος.pdf
     },
     {"one/\xce\x9d\xce\x9f\xce\x9c\xce\x9f\xce\xa3.pdf",
      "two/\xce\xbd\xce\xbf\xce\xbc\xce\xbf\xcf\x82.pdf"},
     {{"\xce\x9d\xce\x9f\xce\x9c\xce\x9f\xce\xa3.pdf", "upper"},
      {"\xce\xbd\xce\xbf\xce\xbc\xce\xbf\xcf\x82 (2).pdf", "lower"}}},
    {"PiecesWhoseFoldersDifferInCase", // one folder on exFAT: the second piece lands inside
     [](const fs::path& s) {
         BuildFixture::Write(s / "a/Videos/Sub/x", "a's x");
         BuildFixture::Write(s / "b/Videos/\xcf\x83ub/x", "b's x"); // σub
         BuildFixture::Write(s / "b/Videos/sub/x", "b's other x");
     },
     {"a/Videos/Sub", "b/Videos/sub/x", "b/Videos/\xcf\x83ub/x"},
     {{"Videos/Sub/x", "a's x"},
      {"Videos (2)/sub/x", "b's other x"},
      {"Videos/\xcf\x83ub/x", "b's x"}},
     {},
     true},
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
    for (const std::string& item : c.Items) {
        items.push_back(Item((sources / item).string(), 1));
        if (c.Pieces)
            Keep(items.back(), static_cast<std::uint32_t>(item.size() - item.find('/') - 1));
    }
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
        const bool kept = !c.Problem.empty() && PathOf(item).find("/f.txt") == std::string::npos;
        // Pieces moved leave the folders they came from.
        const bool moved = mode != Mode::Copy && !kept;
        EXPECT_EQ(fs::exists(fs::symlink_status(PathOf(item))), !moved) << PathOf(item);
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

// The up-case table of a volume mkfs.exfat (exfatprogs) has just made, unit
// by unit: the build compares names by that very table.
TEST_F(ExfatBuild, UpcaseTableIsTheOneVolumesCarry)
{
    const fs::path image = root_ / "table.img";
    {
        std::ofstream(image, std::ios::binary);
    }
    fs::resize_file(image, std::uintmax_t(8) << 20);
    if (testing::RunTool({"mkfs.exfat", image.string()}, root_ / "mkfs.log") != 0)
        GTEST_SKIP() << "mkfs.exfat (exfatprogs, see scripts/setup): "
                     << testing::ReadAll(root_ / "mkfs.log");
    const std::string volume = Read(image);
    const auto number = [&](std::size_t at, std::size_t bytes) {
        std::uint64_t n = 0;
        for (std::size_t i = bytes; i-- > 0;)
            n = (n << 8) | static_cast<unsigned char>(volume[at + i]);
        return n;
    };
    // Boot sector: where the clusters start, their size, the root folder.
    const std::uint64_t sector = std::uint64_t(1) << number(108, 1);
    const std::uint64_t cluster = sector << number(109, 1);
    const std::uint64_t heap = number(88, 4) * sector;
    const auto clusterAt = [&](std::uint64_t n) { return heap + (n - 2) * cluster; };
    const std::uint64_t root = clusterAt(number(96, 4));
    std::uint64_t at = 0, length = 0;
    for (std::uint64_t entry = root; entry < root + cluster; entry += 32)
        if (static_cast<unsigned char>(volume[entry]) == 0x82) { // the up-case table's entry
            at = clusterAt(number(entry + 20, 4));
            length = number(entry + 24, 8);
        }
    ASSERT_NE(length, 0u) << "no up-case table in the root folder";
    ASSERT_LE(at + length, volume.size());
    // Stored compressed: 0xffff and a count stand for that many units that
    // map to themselves.
    std::vector<char16_t> table;
    for (std::uint64_t i = at; i + 1 < at + length; i += 2) {
        const auto unit = static_cast<char16_t>(number(i, 2));
        if (unit == 0xffff && i + 3 < at + length) {
            const auto count = number(i + 2, 2);
            for (std::uint64_t k = 0; k < count; ++k)
                table.push_back(static_cast<char16_t>(table.size()));
            i += 2;
        } else {
            table.push_back(unit);
        }
    }
    ASSERT_EQ(table.size(), 65536u);
    std::size_t differ = 0;
    for (std::size_t unit = 0; unit < table.size(); ++unit)
        if (ExfatUpcase(static_cast<char16_t>(unit)) != table[unit] && ++differ <= 5)
            ADD_FAILURE() << std::hex << "unit " << unit << ": volume " << int(table[unit])
                          << ", ours " << int(ExfatUpcase(static_cast<char16_t>(unit)));
    EXPECT_EQ(differ, 0u);
}

// Names the mounted volume takes for one, and names it keeps apart: the
// build's keys agree (FoldedName may join more, never less).
TEST_F(ExfatBuild, NamesComparedAsTheVolumeComparesThem)
{
    testing::ExfatImage exfat(root_);
    if (!exfat.WhyNot().empty())
        GTEST_SKIP() << exfat.WhyNot();
    struct Pair {
        const char* A;
        const char* B;
    } const pairs[] = {
        {"readme", "README"},
        {"\xcf\x83", "\xcf\x82"}, // σ ς
        {"\xce\xa3", "\xcf\x82"}, // Σ ς
        {"\xce\xbd\xce\xbf\xce\xbc\xce\xbf\xcf\x82",
         "\xce\x9d\xce\x9f\xce\x9c\xce\x9f\xce\xa3"}, // νομος ΝΟΜΟΣ
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89"},   // Été éTÉ
        {"\xd0\x80", "\xd1\x90"},                     // Ѐ ѐ
        {"\xe2\x85\xa0", "\xe2\x85\xb0"},             // Ⅰ ⅰ
        {"\xef\xbc\xa1", "\xef\xbd\x81"},             // Ａ ａ
        {"\xc7\x85", "\xc7\x86"},                     // ǅ ǆ: apart
        {"\xc3\x9f", "\xe1\xba\x9e"},                 // ß ẞ: apart
        {"\xc5\xbf", "s"},                            // ſ s: apart
        {"\xe2\x84\xaa", "k"},                        // Kelvin sign, k: apart
        {"\xc3\xa1", "a\xcc\x81"},                    // á and a + accent: apart
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.A) + " / " + p.B);
        const fs::path folder = exfat.Mount() / std::to_string(&p - pairs);
        fs::create_directories(folder);
        Write(folder / p.A, "a");
        struct stat st;
        const bool one = lstat((folder / p.B).c_str(), &st) == 0;
        EXPECT_EQ(ExfatNameKey(p.A) == ExfatNameKey(p.B), one);
        if (one) {
            EXPECT_EQ(FoldedName(p.A), FoldedName(p.B));
        }
    }
}

} // namespace
} // namespace sortiva
