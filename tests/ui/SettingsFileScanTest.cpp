// What a settings file that is not UTF-8 text gets: messages show its bytes
// escaped, and its line is left out of what the settings library reads.

#include "SettingsFileScan.h"

#include <gtest/gtest.h>

#include <string>

namespace sortiva {
namespace {

using namespace std::string_literals;

TEST(EscapedForMessage, WritesOutEachByteThatIsNoCharacter)
{
    const struct {
        std::string Text;
        std::string Shown;
    } cases[] = {
        {"650", "650"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"6\xe9"
         "50",
         "6\\xE950"},
        {"tab\there\x7f", "tab\\x09here\\x7F"},
        {"a\0b"s, "a\\x00b"},
        {"\xc2\x85\xc2\x9f\xc2\xa0", "\\u0085\\u009F\xc2\xa0"}, // C1 controls, then a character
        {"\xc0\xaf", "\\xC0\\xAF"},                             // overlong "/"
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"\xed\xa0\xbd\xed\xb8\x80", "\\xED\\xA0\\xBD\\xED\\xB8\\x80"}, // CESU-8
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                   // beyond U+10FFFF
        {"\xf8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
        {"x\xe2\x82", "x\\xE2\\x82"},          // cut short at the end
        {"\xf0\x9f\x98.", "\\xF0\\x9F\\x98."}, // cut short before a character
        {"\xe2\xc3\xa9", "\\xE2\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedForMessage(c.Text), c.Shown) << c.Shown;
}

// A value line that is not UTF-8 text is a fault, blanked so that the
// library never reads U+FFFD into the option; a sound line beside it loads.
TEST(ScanSettingsFile, LineThatIsNotUtf8TextKeepsTheDefault)
{
    const std::string bad[] = {
        "6\xe9"
        "50",
        "\xc0\xb6\xc0\xb5\xc0\xb0", // "650" in overlong forms
        "65\xed\xa0\x80",
        "650\xf4\x90\x80\x80",
        "650\xf8\x88\x80\x80\x80",
        "650\xe2\x82",
        "65\0"s + "0",
    };
    for (const std::string& value : bad) {
        const SettingsFileScan scan =
            ScanSettingsFile("[General]\nGroupSize=" + value + "\nTop=50\n");
        ASSERT_EQ(scan.faults.size(), 1u) << EscapedForMessage(value);
        EXPECT_EQ(scan.faults[0].line, 2);
        EXPECT_EQ(scan.faults[0].name, "GroupSize");
        EXPECT_EQ(scan.faults[0].what, "it is not UTF-8 text; the default is kept");
        EXPECT_EQ(scan.mended, "[General]\n\nTop=50\n");
        EXPECT_FALSE(scan.values.contains("GroupSize"));
        EXPECT_EQ(scan.values.at("Top").text, "50");
    }
    const SettingsFileScan sound =
        ScanSettingsFile("[General]\nGroupPath=/m\xc3\xbcsic/\xf0\x9f\x8e\xb5\n");
    EXPECT_TRUE(sound.faults.empty());
    EXPECT_EQ(sound.values.at("GroupPath").text, "/m\xc3\xbcsic/\xf0\x9f\x8e\xb5");
}

// A long line is quoted up to its last whole character within 40 bytes,
// whatever bytes it holds.
TEST(ScanSettingsFile, QuotesTheStartOfALongLine)
{
    std::string escaped;
    for (int k = 0; k < 40; ++k)
        escaped += "\\x80";
    const struct {
        std::string Line;
        std::string Shown; // within the quotes
        bool Cut;
    } cases[] = {
        {std::string(40, 'x'), std::string(40, 'x'), false},
        {std::string(41, 'x'), std::string(40, 'x'), true},
        {std::string(39, 'x') + "\xc3\xa9", std::string(39, 'x'), true},
        {std::string(38, 'x') + "\xc3\xa9x", std::string(38, 'x') + "\xc3\xa9", true},
        {std::string(50, '\x80'), escaped, true},
    };
    for (const auto& c : cases) {
        std::string expected = "\"";
        expected += c.Shown;
        expected += c.Cut ? "...\" is not a value" : "\" is not a value";
        expected += "; the line is skipped";
        std::string file = "[General]\n";
        file += c.Line;
        file += '\n';
        const SettingsFileScan scan = ScanSettingsFile(file);
        ASSERT_EQ(scan.faults.size(), 1u) << c.Shown;
        EXPECT_EQ(scan.faults[0].what, expected);
    }
}

} // namespace
} // namespace sortiva
