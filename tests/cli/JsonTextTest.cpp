// The hand-written JSON strings against nlohmann::json, whose output the
// headless front keeps byte for byte.

#include "JsonText.h"
#include "ContentHash.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace sortiva {
namespace {

std::string Written(const std::string& text, bool& valid)
{
    std::string out(JsonStringRoom(text.size()), '\0');
    valid = true;
    out.resize(static_cast<std::size_t>(WriteJsonString(out.data(), text, valid) - out.data()));
    return out;
}

void ExpectAsNlohmann(const std::string& text)
{
    bool valid = true;
    const std::string written = Written(text, valid);
    const nlohmann::json value = text;
    EXPECT_EQ(written, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << nlohmann::json(written).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    bool strictValid = true;
    try {
        (void)value.dump();
    } catch (const nlohmann::json::type_error&) {
        strictValid = false;
    }
    EXPECT_EQ(valid, strictValid) << written;
}

TEST(JsonText, StringsAsNlohmannWritesThem)
{
    const std::string cases[] = {
        "",
        "plain/path.txt",
        "quote \" and \\ backslash",
        "\b\f\n\r\t\x01\x1f\x7f",
        std::string("nul \0 inside", 12),
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
        "caf\xe9.txt",
        "\xe9",
        "\xff\xfe",
        "\xc0\xaf",
        "\xe0\x80\xaf",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xf0\x9f\x98",
        "\xf0\x9f\x98.",
        "\xc0\x80",
        "\xed\xa0\xbd\xed\xb8\x80",
        "\xf8\x88\x80\x80\x80",
        "\xfc\x84\x80\x80\x80\x80",
        std::string("\xc3\0", 2),
        "x\xe2\x82",
        "\xc3\x28",
        "\xe2\x28\xa1",
        "\x80\x80\x80",
        "12345678\xe9",
        "1234567\"",
        "abcdefgh\x01ijklmnop",
    };
    for (const std::string& text : cases)
        ExpectAsNlohmann(text);

    // Random bytes, weighted toward the ones that need care.
    std::mt19937 random(77);
    const std::string alphabet =
        std::string("ab/\"\\\x01\x1f\x7f", 8) + "\x80\xbf\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution(0, 40)(random);
        for (int k = 0; k < length; ++k)
            text += random() % 3 == 0 ? static_cast<char>(random() % 256)
                                      : alphabet[random() % alphabet.size()];
        ExpectAsNlohmann(text);
    }
}

TEST(ContentHash, SameBytesAnyCutSameValue)
{
    std::mt19937 random(5);
    std::string bytes(1000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    ContentHash whole;
    whole.Add(bytes.data(), bytes.size());
    for (int round = 0; round < 100; ++round) {
        ContentHash pieces;
        for (std::size_t at = 0; at < bytes.size();) {
            // Pieces shorter and longer than the hash's 32-byte steps.
            const std::size_t piece =
                std::min<std::size_t>(random() % (round % 2 == 0 ? 20 : 100), bytes.size() - at);
            pieces.Add(bytes.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(pieces.Value(), whole.Value());
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{999}}) {
        std::string changed = bytes;
        changed[at] ^= 1;
        ContentHash other;
        other.Add(changed.data(), changed.size());
        EXPECT_NE(other.Value(), whole.Value()) << at;
    }
    { // two words that two lanes take, swapped
        ContentHash ab;
        ab.Add("abcdefghABCDEFGH", 16);
        ContentHash ba;
        ba.Add("ABCDEFGHabcdefgh", 16);
        EXPECT_NE(ab.Value(), ba.Value());
    }
    ContentHash shorter; // trailing zero bytes count
    shorter.Add(bytes.data(), 999);
    bytes[999] = '\0';
    ContentHash zeroEnd;
    zeroEnd.Add(bytes.data(), 1000);
    EXPECT_NE(shorter.Value(), zeroEnd.Value());
}

} // namespace
} // namespace sortiva
