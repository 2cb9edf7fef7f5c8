#include "RunLimits.h"

#include "ParseDecimal.h"
#include "Units.h"

#include <charconv>

namespace sortiva {

namespace {

constexpr long double TwoTo64 = 18446744073709551616.0L;

// A limit's value in bytes truncated toward zero, or nothing when its text does
// not read. Negative values stay negative so that callers can tell them apart.
std::optional<long double> ReadLimit(int mode, const std::string& coef, const std::string& size,
                                     int unit, ByteCount groupSize, char sep)
{
    try {
        switch (mode) {
        case Proportional: return ParseDecimal(coef, sep) * static_cast<long double>(groupSize);
        case Fixed: return ParseDecimal(size, sep) * static_cast<long double>(UnitFactor(unit));
        default: return 0.0L;
        }
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

ByteCount ComputeGroupSize(const RunSettings& settings)
{
    const long double value = ParseDecimal(settings.GroupSizeText, settings.DecimalSeparator) *
                              static_cast<long double>(UnitFactor(settings.Unit));
    if (value < 0)
        throw SettingError("the group size must not be negative");
    if (value >= TwoTo64)
        throw SettingError("the group size is too large");
    return static_cast<ByteCount>(value);
}

ByteCount ComputeLowerBound(const RunSettings& settings, ByteCount groupSize)
{
    const auto t = ReadLimit(settings.AcceptType, settings.AcceptCoef, settings.AcceptSize,
                             settings.AcceptUnit, groupSize, settings.DecimalSeparator);
    if (!t || *t < 0 || *t >= TwoTo64)
        return groupSize;
    const auto tolerance = static_cast<ByteCount>(*t);
    return tolerance <= groupSize ? groupSize - tolerance : groupSize;
}

ByteCount ComputeMergeLimit(const RunSettings& settings, ByteCount groupSize)
{
    const auto f = ReadLimit(settings.SmallType, settings.SmallCoef, settings.SmallSize,
                             settings.SmallUnit, groupSize, settings.DecimalSeparator);
    if (!f || *f < 1)
        return 0;
    if (*f >= TwoTo64)
        return ~ByteCount{0};
    return static_cast<ByteCount>(*f);
}

std::optional<std::uint32_t> ParseMinutes(std::string_view text)
{
    if (text.empty())
        return 0;
    std::uint32_t minutes = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return minutes;
}

} // namespace sortiva
