#include "ShellSize.h"

#include <array>
#include <limits>
#include <string>

namespace sortiva {

namespace {

// Room for a count of 64 bits times a unit of 60 bits; __extension__ tells the
// compiler the type is meant.
__extension__ typedef unsigned __int128 Wide;

constexpr std::string_view kAccepted =
    "K M G T P E, KiB MiB GiB TiB PiB EiB or Kb Mb Gb Tb (powers of 1024), KB MB GB TB PB EB "
    "(powers of 1000)";

[[noreturn]] void Refuse(std::string_view text, const std::string& why)
{
    throw ShellSizeError("'" + std::string(text) + "' " + why);
}

// The multiplier a unit stands for; 0 when it is none.
Wide UnitValue(std::string_view unit)
{
    constexpr std::string_view letters = "KMGTPE";
    if (unit.empty())
        return 1;
    char letter = unit[0];
    if (letter == 'k')
        letter = 'K';
    const auto power = letters.find(letter);
    if (power == std::string_view::npos)
        return 0;
    const std::string_view rest = unit.substr(1);
    Wide value = 1;
    // "Kb", "Mb", "Gb" and "Tb" exactly as the listing and the window print
    // them: powers of 1024.
    const bool printed = rest == "b" && unit[0] != 'k' && power <= 3;
    if (rest.empty() || rest == "iB" || printed) {
        if (unit[0] == 'k' && !rest.empty())
            return 0; // "kiB" is no one's spelling
        for (std::size_t i = 0; i <= power; ++i)
            value *= 1024;
        return value;
    }
    if (rest == "B") {
        for (std::size_t i = 0; i <= power; ++i)
            value *= 1000;
        return value;
    }
    return 0;
}

} // namespace

ShellSize ParseShellSize(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    if (!rest.empty() && rest.front() == '-')
        Refuse(text, "is negative");
    if (!rest.empty() && rest.front() == '+')
        rest.remove_prefix(1);

    // The number: digits, then at most one mark and more digits.
    constexpr Wide kMax = std::numeric_limits<ByteCount>::max();
    Wide whole = 0;
    Wide fraction = 0; // the fraction's digits, as a whole number
    Wide scale = 1;    // 10 to the number of those digits
    std::size_t i = 0;
    bool digits = false;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        whole = whole * 10 + static_cast<unsigned>(rest[i] - '0');
        if (whole > kMax)
            Refuse(text, "is too large (at most 16 EiB)");
        digits = true;
    }
    if (i < rest.size() && (rest[i] == '.' || rest[i] == ',')) {
        for (++i; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
            // Digits beyond the 19th change less than a byte of any unit.
            if (scale < 10000000000000000000ull) {
                fraction = fraction * 10 + static_cast<unsigned>(rest[i] - '0');
                scale *= 10;
            }
            digits = true;
        }
    }
    if (!digits)
        Refuse(text, "is not a size (a number of bytes, or one with a unit: 700M, 4.7GB, 650MiB)");

    std::string_view unit = rest.substr(i);
    while (!unit.empty() && unit.front() == ' ')
        unit.remove_prefix(1);
    const bool printed = unit == "Kb" || unit == "Mb" || unit == "Gb" || unit == "Tb";
    if (!printed && !unit.empty() && unit.back() == 'b' && unit.size() <= 3)
        Refuse(text, "is ambiguous: write " + std::string(kAccepted));
    const Wide factor = UnitValue(unit);
    if (factor == 0)
        Refuse(text,
               "has an unknown unit '" + std::string(unit) + "': write " + std::string(kAccepted));
    if (unit.empty() && fraction != 0)
        Refuse(text, "is a fraction of a byte: give a unit (1.44M, 1.44MB)");
    const Wide bytes = whole * factor + fraction * factor / scale;
    if (bytes > kMax)
        Refuse(text, "is too large (at most 16 EiB)");
    return {static_cast<ByteCount>(bytes), !unit.empty()};
}

} // namespace sortiva
