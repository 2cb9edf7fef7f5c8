#include "FatNames.h"

#include <gtest/gtest.h>

#include <string>

namespace sortiva {
namespace {

using namespace std::string_literals;

// Names a FAT or exFAT stick refuses or changes, beside names it keeps.
TEST(FatNamesTest, NamesTheMediumCannotStore)
{
    struct Case {
        std::string Name;
        std::string Problem; // empty: stored as it is
    } const cases[] = {
        {"holiday.jpg", ""},
        {"Notes 2024 (final).txt", ""},
        {".hidden", ""},
        {"a..b", ""},
        {" leading space", ""},
        {"caf\xc3\xa9", ""},
        {"\xff\xfe", ""}, // not UTF-8, yet no character FAT refuses
        {"a:b", "holds ':'"},
        {"what?", "holds '?'"},
        {"star*", "holds '*'"},
        {"say \"hi\"", "holds '\"'"},
        {"<tag>", "holds '<'"},
        {"a>b", "holds '>'"},
        {"pipe|", "holds '|'"},
        {"back\\slash", "holds '\\'"},
        {"tab\there", "holds a control character"},
        {"line\nbreak", "holds a control character"},
        {"del\x7f", "holds a control character"},
        {"\x01", "holds a control character"},
        {"trailing.", "ends in a dot"},
        {"trailing ", "ends in a space"},
        {"dots...", "ends in a dot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatNameProblem(c.Name), c.Problem) << c.Name;
}

TEST(FatNamesTest, NamesDifferingOnlyInCaseShareAKey)
{
    EXPECT_EQ(FatNameKey("Photo.JPG"), FatNameKey("photo.jpg"));
    EXPECT_EQ(FatNameKey("README"), FatNameKey("readme"));
    EXPECT_NE(FatNameKey("photo1.jpg"), FatNameKey("photo2.jpg"));
    EXPECT_NE(FatNameKey("a b"), FatNameKey("a_b"));
    // Beyond ASCII as exFAT's up-case table folds: é and É, final and
    // medial sigma; an accent still tells two letters apart.
    EXPECT_EQ(FatNameKey("\xc3\xa9"), FatNameKey("\xc3\x89"));
    EXPECT_EQ(FatNameKey("\xcf\x83.txt"), FatNameKey("\xcf\x82.txt"));
    EXPECT_NE(FatNameKey("\xc3\xa9"), FatNameKey("e"));
}

// A plain upper-case 8.3 name takes one entry; any other name adds one
// long-name entry per 13 UTF-16 units. Counting too few would let a group
// overfill a diskette's root.
TEST(FatNamesTest, DirectoryEntriesOfAName)
{
    struct Case {
        std::string Name;
        std::uint32_t Entries;
    } const cases[] = {
        {"F001.TXT", 1},
        {"README", 1},
        {"ABCDEFGH.ABC", 1},
        {"A_B-C~1.$$$", 1},
        {"f001.txt", 2},                                 // lower case needs the long name
        {"ABCDEFGHI.TXT", 2},                            // base longer than 8: 13 units, 1 + 1
        {"ABCDEFGHIJ.TXT", 3},                           // 14 units
        {"A.TEXT", 2},                                   // extension longer than 3
        {"A.B.C", 2},                                    // two dots
        {"A B.TXT", 2},                                  // a space
        {"abcdefghijklm", 2},                            // 13 units
        {"abcdefghijklmn", 3},                           // 14 units
        {std::string(255, 'x'), 21},                     // the longest name
        {"\xc3\xa9\xc3\xa9", 2},                         // two units, not four bytes
        {"\xf0\x9f\x98\x80"s + std::string(11, 'a'), 2}, // a pair of units: 13
        {"\xf0\x9f\x98\x80"s + std::string(12, 'a'), 3}, // 14
        {std::string(13, '\xff'), 2},                    // not UTF-8: a unit a byte
        {std::string(14, '\xff'), 3},
        // Bytes that look like a sequence yet are none still count a unit
        // each: five overlong, surrogate (CESU-8) or too large characters
        // are 15 or 20 units, not 5 or 10.
        {"\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80", 3},
        {"\xed\xa0\xbd\xed\xb8\x80\xed\xa0\xbd\xed\xb8\x80\xed\xa0\xbd", 3},
        {"\xf4\x90\x80\x80\xf4\x90\x80\x80\xf4\x90\x80\x80\xf4\x90\x80\x80\xf4\x90\x80\x80", 3},
        {"\xf8\x88\x80\x80\x80\xf8\x88\x80\x80\x80\xf8\x88\x80\x80\x80", 3},
        {"\xe2\x82"s + std::string(11, 'a'), 2}, // cut short: 13 units
        {"\xe2\x82"s + std::string(12, 'a'), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatEntriesOfName(c.Name), c.Entries) << c.Name;
}

TEST(FatNamesTest, LastPathComponent)
{
    EXPECT_EQ(LastPathComponent("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(LastPathComponent("/a/b/"), "b");
    EXPECT_EQ(LastPathComponent("name"), "name");
    EXPECT_EQ(LastPathComponent("/"), "/");
}

} // namespace
} // namespace sortiva
