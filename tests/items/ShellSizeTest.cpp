#include "ShellSize.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sortiva {
namespace {

struct ShellSizeCase {
    const char* text;
    ByteCount bytes;
    bool suffix;
};

class ShellSizeRead : public ::testing::TestWithParam<ShellSizeCase> {};

TEST_P(ShellSizeRead, GivesTheBytesTheShellMeans)
{
    const ShellSizeCase& c = GetParam();
    const ShellSize size = ParseShellSize(c.text);
    EXPECT_EQ(size.Bytes, c.bytes) << c.text;
    EXPECT_EQ(size.Suffix, c.suffix) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Units, ShellSizeRead,
    ::testing::Values(
        ShellSizeCase{"25000000", 25000000, false}, ShellSizeCase{"0", 0, false},
        ShellSizeCase{"1.0", 1, false}, ShellSizeCase{"700M", 700ull << 20, true},
        ShellSizeCase{"650MiB", 650ull << 20, true}, ShellSizeCase{"700MB", 700000000, true},
        // Fractions of a byte are dropped: 4.7 * 2^30 = 5046586572.8.
        ShellSizeCase{"4.7G", 5046586572, true}, ShellSizeCase{"4.7GiB", 5046586572, true},
        ShellSizeCase{"4,7G", 5046586572, true}, ShellSizeCase{"4.7GB", 4700000000, true},
        // 1.44 * 1000 * 1024, the diskette's "1.44 MB", is not 1.44MB.
        ShellSizeCase{"1.44MB", 1440000, true}, ShellSizeCase{"1.44M", 1509949, true},
        ShellSizeCase{"1k", 1024, true}, ShellSizeCase{"1K", 1024, true},
        ShellSizeCase{"1kB", 1000, true}, ShellSizeCase{"1KB", 1000, true},
        ShellSizeCase{"2T", 2ull << 40, true}, ShellSizeCase{"3TB", 3000000000000, true},
        ShellSizeCase{" 5 M ", 5ull << 20, true}, ShellSizeCase{"+8", 8, false},
        ShellSizeCase{".5K", 512, true},
        // The units the listing and the window print are theirs: powers of 1024.
        ShellSizeCase{"4.4Gb", 4724464025, true}, ShellSizeCase{"700Mb", 700ull << 20, true},
        ShellSizeCase{"1.4 Mb", 1468006, true}, ShellSizeCase{"500Kb", 512000, true},
        ShellSizeCase{"2Tb", 2ull << 40, true},
        // The largest count there is, and the largest unit.
        ShellSizeCase{"18446744073709551615", 18446744073709551615ull, false},
        ShellSizeCase{"15E", 15ull << 60, true},
        ShellSizeCase{"15.99999999999999999999E", 18446744073709551615ull, true}));

struct RefusedCase {
    const char* text;
    const char* reason; // within the message
};

// Lists each case by its text, not by its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ShellSizeRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ShellSizeRefused, SaysWhatIsAccepted)
{
    const RefusedCase& c = GetParam();
    try {
        (void)ParseShellSize(c.text);
        FAIL() << c.text << " was taken";
    } catch (const ShellSizeError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(message.rfind(std::string("'") + c.text + "'", 0), 0u) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ShellSizeRefused,
    ::testing::Values(
        RefusedCase{"", "is not a size"}, RefusedCase{"M", "is not a size"},
        RefusedCase{"abc", "is not a size"}, RefusedCase{"1.4.4", "unknown unit '.4'"},
        RefusedCase{"-3", "is negative"}, RefusedCase{"-1G", "is negative"},
        // Bits, or this program's own Kb (1024): either way not what coreutils means.
        RefusedCase{"700mb", "is ambiguous: write K M G"}, RefusedCase{"1.44mb", "is ambiguous"},
        RefusedCase{"4b", "is ambiguous"}, RefusedCase{"4Kib", "is ambiguous"},
        RefusedCase{"4kb", "Kb Mb Gb Tb (powers of 1024)"}, RefusedCase{"4Pb", "is ambiguous"},
        RefusedCase{"4X", "unknown unit 'X'"}, RefusedCase{"4kiB", "unknown unit 'kiB'"},
        RefusedCase{"4MiBs", "unknown unit 'MiBs'"}, RefusedCase{"4 G B", "unknown unit 'G B'"},
        RefusedCase{"1e9", "unknown unit 'e9'"}, RefusedCase{"1.5", "fraction of a byte"},
        RefusedCase{"18446744073709551616", "too large"}, RefusedCase{"16E", "too large"},
        RefusedCase{"99999999999999999999999G", "too large"}));

} // namespace
} // namespace sortiva
