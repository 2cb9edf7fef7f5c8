#include "SizeText.h"
#include "GroupTree.h"
#include "ParseDecimal.h"
#include "Units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sortiva {
namespace {

struct SizeCase {
    ByteCount size;
    const char* text;
};

TEST(SizeToText, FollowsItsThresholdsAndRounding)
{
    const SizeCase cases[] = {
        {0, "0 Kb"},
        {1, "1"},
        {1023, "1023"},
        {1024, "1 Kb"},
        {1535, "1 Kb"},
        {2047, "1 Kb"},
        {999999, "976 Kb"},
        {1000000, "1.0 Mb"},
        {1048575, "1.0 Mb"},
        {1310720, "1.3 Mb"}, // exactly 1.25 Mb: halves go away from zero
        {1258291, "1.2 Mb"}, // just below 1.25 Mb
        {681574400, "650.0 Mb"},
        {999999999, "953.7 Mb"},
        {1000000000, "0.9 Gb"},
        {4294967295, "4.0 Gb"},
        // Past 32 bits the Gb rule simply continues.
        {4294967296, "4.0 Gb"},
        {5368709120, "5.0 Gb"},
        {1099511627776, "1024.0 Gb"},
        {18446744073709551615ull, "17179869184.0 Gb"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(SizeToText(c.size), c.text) << c.size;
}

TEST(SizeToText, WritesTheLocaleSeparator)
{
    EXPECT_EQ(SizeToText(1310720, ','), "1,3 Mb");
    EXPECT_EQ(SizeToText(1000000000, ','), "0,9 Gb");
    EXPECT_EQ(SizeToText(999999, ','), "976 Kb");
}

TEST(SetGroupCaption, NumbersTheNodeAndKeepsTheTotal)
{
    GroupTree tree;
    tree.Reset();
    const ItemIndex first = tree.AddChild({}, ImageGroup);
    SetGroupCaption(tree, first, 0);
    EXPECT_EQ(tree.Nodes[first].Caption, "1.  0 Kb");
    EXPECT_EQ(tree.Nodes[first].Data, 0u);

    tree.AddChild({}, ImageGroup);
    const ItemIndex third = tree.AddChild({}, ImageGroup);
    SetGroupCaption(tree, third, 1474560, ',');
    EXPECT_EQ(tree.Nodes[third].Caption, "3.  1,4 Mb");
    EXPECT_EQ(tree.Nodes[third].Data, 1474560u);
    EXPECT_EQ(tree.Nodes[0].Caption, "Groups");
}

TEST(UnitFactor, KnowsFourUnitsAndNothingElse)
{
    const std::pair<int, std::int64_t> cases[] = {{0, 1}, {1, 1024}, {2, 1048576}, {3, 1073741824},
                                                  {4, 0}, {-1, 0},   {1000, 0}};
    for (auto [index, factor] : cases)
        EXPECT_EQ(UnitFactor(index), factor) << index;
}

struct ParseCase {
    const char* text;
    char separator;
    long double value;
};

TEST(ParseDecimal, ReadsEitherMarkUnderAnyLocale)
{
    const ParseCase cases[] = {
        {"", '.', 0},         {"1.44", '.', 1.44L},   {"1,44", '.', 1.44L}, {"1.44", ',', 1.44L},
        {"1,44", ',', 1.44L}, {" 7 ", '.', 7},        {"-2", '.', -2},      {"+3", ',', 3},
        {"1e3", '.', 1000},   {"2.5E-1", ',', 0.25L}, {".", '.', 0},        {",", '.', 0},
        {".", ',', 0},        {"5.", '.', 5},         {",5", ',', 0.5L},    {"650", '.', 650},
        {"1e-9999", '.', 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' with '" + c.separator + "'");
        EXPECT_EQ(ParseDecimal(c.text, c.separator), c.value);
    }
}

TEST(ParseDecimal, ExtendedPrecisionGivesTheClassicGroupSizes)
{
    // 1.44 Mb is 1509949.44 bytes; in double precision products like this can
    // land a hair below an integer and truncate one byte short.
    EXPECT_EQ(static_cast<ByteCount>(ParseDecimal("1.44") * 1048576), 1509949u);
    EXPECT_EQ(static_cast<ByteCount>(ParseDecimal("650") * 1048576), 681574400u);
}

TEST(ParseDecimal, RefusesWhatIsNotANumber)
{
    const char* bad[] = {"1.2.3", "1,5.2", "abc", "+",    "-",    " ",   "  ",     "e5",
                         "1e",    "1e+",   "1 2", "0x10", "1.5x", "--1", "1e99999"};
    for (const char* text : bad) {
        EXPECT_THROW((void)ParseDecimal(text, '.'), ConversionError) << "'" << text << "'";
        EXPECT_THROW((void)ParseDecimal(text, ','), ConversionError) << "'" << text << "'";
    }
}

} // namespace
} // namespace sortiva
