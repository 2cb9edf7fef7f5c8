#include "Utf8Code.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace sortiva {
namespace {

using namespace std::string_literals;

static_assert(DecodeUtf8("\xc3\xa9", 0).Code == 0xe9 && DecodeUtf8("\xc3\xa9", 0).Length == 2);
static_assert(!DecodeUtf8("\xc0\xaf", 0).Valid);

struct Step {
    char32_t Code;
    int Length;
    bool Valid;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out)
{
    *out << (step.Valid ? "U+" : "bad U+") << std::hex << static_cast<unsigned>(step.Code)
         << std::dec << "/" << step.Length;
}

Step Ok(char32_t code, int length)
{
    return {code, length, true};
}

// One U+FFFD standing for `length` bytes.
Step Bad(int length = 1)
{
    return {0xfffd, length, false};
}

std::vector<Step> Steps(std::string_view text)
{
    std::vector<Step> steps;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = DecodeUtf8(text, at);
        steps.push_back({step.Code, step.Length, step.Valid});
        if (step.Length == 0)
            break; // would loop for ever
        at += step.Length;
    }
    return steps;
}

std::string Hex(std::string_view text)
{
    std::string hex;
    for (const char c : text) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", static_cast<unsigned char>(c));
        hex += two;
    }
    return hex;
}

std::vector<Step> Repeat(Step step, int times)
{
    return std::vector<Step>(static_cast<std::size_t>(times), step);
}

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// What the reader makes of the shapes that names on a disk take when they
// are not UTF-8: one step per character, one U+FFFD per maximal subpart.
TEST(DecodeUtf8, ReadsEachShape)
{
    struct Case {
        const char* What;
        std::string Bytes;
        std::vector<Step> Expected;
    } const cases[] = {
        {"ASCII", "a/", {Ok('a', 1), Ok('/', 1)}},
        {"NUL is a character", "a\0b"s, {Ok('a', 1), Ok(0, 1), Ok('b', 1)}},
        {"two bytes", "\xc3\xa9", {Ok(0xe9, 2)}},
        {"three bytes", "\xe2\x82\xac", {Ok(0x20ac, 3)}},
        {"four bytes", "\xf0\x9f\x98\x80", {Ok(0x1f600, 4)}},
        {"first of two bytes", "\xc2\x80", {Ok(0x80, 2)}},
        {"last of two bytes", "\xdf\xbf", {Ok(0x7ff, 2)}},
        {"first of three bytes", "\xe0\xa0\x80", {Ok(0x800, 3)}},
        {"last before the surrogates", "\xed\x9f\xbf", {Ok(0xd7ff, 3)}},
        {"first after the surrogates", "\xee\x80\x80", {Ok(0xe000, 3)}},
        {"U+FFFD itself", "\xef\xbf\xbd", {Ok(0xfffd, 3)}},
        {"last of three bytes", "\xef\xbf\xbf", {Ok(0xffff, 3)}},
        {"first of four bytes", "\xf0\x90\x80\x80", {Ok(0x10000, 4)}},
        {"last code point", "\xf4\x8f\xbf\xbf", {Ok(0x10ffff, 4)}},

        {"Latin-1", "caf\xe9", {Ok('c', 1), Ok('a', 1), Ok('f', 1), Bad()}},
        {"lone continuations", "\x80\xbf", {Bad(), Bad()}},
        {"FE and FF", "\xfe\xff", {Bad(), Bad()}},
        {"overlong NUL", "\xc0\x80", Repeat(Bad(), 2)},
        {"overlong slash", "\xc0\xaf", Repeat(Bad(), 2)},
        {"overlong C1", "\xc1\xbf", Repeat(Bad(), 2)},
        {"overlong of three bytes", "\xe0\x80\xaf", Repeat(Bad(), 3)},
        {"overlong U+07FF", "\xe0\x9f\xbf", Repeat(Bad(), 3)},
        {"overlong of four bytes", "\xf0\x80\x80\xaf", Repeat(Bad(), 4)},
        {"overlong U+FFFF", "\xf0\x8f\xbf\xbf", Repeat(Bad(), 4)},
        {"surrogate", "\xed\xa0\x80", Repeat(Bad(), 3)},
        {"last surrogate", "\xed\xbf\xbf", Repeat(Bad(), 3)},
        {"CESU-8 pair", "\xed\xa0\xbd\xed\xb8\x80", Repeat(Bad(), 6)},
        {"above U+10FFFF", "\xf4\x90\x80\x80", Repeat(Bad(), 4)},
        {"F5 lead", "\xf5\x80\x80\x80", Repeat(Bad(), 4)},
        {"F7 lead", "\xf7\xbf\xbf\xbf", Repeat(Bad(), 4)},
        {"five bytes", "\xf8\x88\x80\x80\x80", Repeat(Bad(), 5)},
        {"six bytes", "\xfc\x84\x80\x80\x80\x80", Repeat(Bad(), 6)},

        {"two cut at the end", "\xc3", {Bad(1)}},
        {"three cut at the end", "x\xe2\x82", {Ok('x', 1), Bad(2)}},
        {"four cut at the end", "\xf0\x9f\x98", {Bad(3)}},
        {"cut before ASCII", "\xf0\x9f\x98.", {Bad(3), Ok('.', 1)}},
        {"cut before a lead", "\xe2\xc3\xa9", {Bad(1), Ok(0xe9, 2)}},
        {"broken in the middle", "\xe2\x28\xa1", {Bad(1), Ok('(', 1), Bad(1)}},
        {"cut before NUL", "\xc3\0"s, {Bad(1), Ok(0, 1)}},

        // The Unicode Standard's own examples of maximal subparts.
        {"Unicode table 3-8",
         "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
         {Ok('a', 1), Bad(3), Bad(2), Bad(1), Ok('b', 1), Bad(1), Ok('c', 1), Bad(1), Bad(1),
          Ok('d', 1)}},
        {"Unicode table 3-9", "\xc0\xaf\xe0\x80\xbf\xf0\x81\x82\x41",
         Then(Repeat(Bad(), 8), {Ok('A', 1)})},
        {"Unicode table 3-10", "\xed\xa0\x80\xed\xbf\xbf\xed\xaf\x41",
         Then(Repeat(Bad(), 8), {Ok('A', 1)})},
        {"Unicode table 3-11", "\xf4\x91\x92\x93\xff\x41\x80\xbf\x42",
         Then(Then(Repeat(Bad(), 5), {Ok('A', 1)}), {Bad(), Bad(), Ok('B', 1)})},
        {"Unicode table 3-12",
         "\xe1\x80\xe2\xf0\x91\x92\xf1\xbf\x41",
         {Bad(2), Bad(1), Bad(3), Bad(2), Ok('A', 1)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Steps(c.Bytes), c.Expected) << c.What << ": " << Hex(c.Bytes);
}

// Every code point written and read back; every two- and three-byte string
// read as one character exactly when it is the encoding of one.
TEST(DecodeUtf8, ValidExactlyForTheShortestFormOfEachCodePoint)
{
    for (char32_t code = 0; code <= 0x10ffff; ++code) {
        if (code >= 0xd800 && code <= 0xdfff)
            continue;
        std::string bytes;
        AppendUtf8(code, bytes);
        const Utf8Step step = DecodeUtf8(bytes, 0);
        ASSERT_TRUE(step.Valid && step.Code == code && std::size_t{step.Length} == bytes.size())
            << std::hex << static_cast<unsigned>(code);
    }
    int two = 0;
    int three = 0;
    std::string bytes(3, '\0');
    for (unsigned a = 0x80; a < 0x100; ++a) {
        bytes[0] = static_cast<char>(a);
        for (unsigned b = 0; b < 0x100; ++b) {
            bytes[1] = static_cast<char>(b);
            two += DecodeUtf8(std::string_view(bytes).substr(0, 2), 0).Length == 2 &&
                   DecodeUtf8(std::string_view(bytes).substr(0, 2), 0).Valid;
            for (unsigned c = 0; c < 0x100; ++c) {
                bytes[2] = static_cast<char>(c);
                const Utf8Step step = DecodeUtf8(bytes, 0);
                three += step.Valid && step.Length == 3;
            }
        }
    }
    EXPECT_EQ(two, 0x800 - 0x80);
    EXPECT_EQ(three, 0x10000 - 0x800 - 0x800); // less the surrogates
}

// Folding keeps what is no character byte for byte, and maps the
// characters around it.
TEST(MapUtf8, KeepsInvalidBytesAndMapsTheRest)
{
    const auto upper = [](char32_t code) { return code >= 'a' && code <= 'z' ? code - 32 : code; };
    const struct {
        std::string Bytes;
        std::string Expected;
    } cases[] = {
        {"abc", "ABC"},
        {"a\xe9z", "A\xe9Z"},
        {"a\xc1\xa1z", "A\xc1\xa1Z"}, // an overlong 'a' is not folded
        {"a\xed\xa0\x80z", "A\xed\xa0\x80Z"},
        {"a\xf8\x88\x80\x80\x80z", "A\xf8\x88\x80\x80\x80Z"},
        {"a\0b"s, "A\0B"s},
        {"a\xe2\x82", "A\xe2\x82"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapUtf8(c.Bytes, upper), c.Expected) << Hex(c.Bytes);
}

} // namespace
} // namespace sortiva
