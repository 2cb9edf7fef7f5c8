// Names compared as a file system that ignores case compares them, when
// they are not UTF-8: the bytes that are no character stay in the key as
// they are, so two such names clash only when those bytes are equal.

#include "ItemNames.h"

#include <gtest/gtest.h>

#include <string>

namespace sortiva {
namespace {

using namespace std::string_literals;

TEST(FoldedName, KeepsBytesThatAreNoCharacterAndFoldsTheRest)
{
    const struct {
        std::string Name;
        std::string Key;
    } cases[] = {
        {"Photo.jpg", "PHOTO.JPG"},
        {"\xc3\xa9t\xc3\x89", "\xc3\x89T\xc3\x89"},
        {"caf\xe9.txt", "CAF\xe9.TXT"}, // Latin-1
        {"caf\xc9.txt", "CAF\xc9.TXT"}, // its capital: another name
        {"\xc1\x81-a", "\xc1\x81-A"},   // an overlong 'A' is no letter
        {"x\xed\xa0\xbd\xed\xb8\x80y", "X\xed\xa0\xbd\xed\xb8\x80Y"}, // CESU-8
        {"a\xf4\x90\x80\x80"
         "b",
         "A\xf4\x90\x80\x80"
         "B"},                                              // beyond U+10FFFF
        {"a\xf8\x88\x80\x80\x80", "A\xf8\x88\x80\x80\x80"}, // five bytes
        {"\xc3\xa9\xc3", "\xc3\x89\xc3"},                   // cut short at the end
        {"\xe2\x82\xc3\xa9", "\xe2\x82\xc3\x89"},           // cut short before a letter
        {"a\0b"s, "A\0B"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldedName(c.Name), c.Key) << c.Name;
    EXPECT_NE(FoldedName("caf\xe9"), FoldedName("caf\xc9"));
    EXPECT_NE(FoldedName("\xc1\x81"), FoldedName("a"));
}

} // namespace
} // namespace sortiva
