#include "RunOptions.h"

#include "ParseDecimal.h"
#include "Units.h"

#include <charconv>

namespace sortiva {

namespace {

constexpr long double TwoTo64 = 18446744073709551616.0L;

// A number typed in a mode's box; nothing when it does not read.
std::optional<long double> ReadNumber(const std::string& text)
{
    try {
        return ParseDecimal(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// The tolerance or merge limit as its mode, factor and size boxes give it.
// A fixed size is in bytes at once; values that cannot be bytes are
// settled as the limit reads them (`beyond`: above 64 bits).
SizeLimit ReadLimit(const OptionValues& values, Option type, Option coef, Option size, Option unit,
                    std::optional<SizeLimit> beyond)
{
    switch (values.Integer(type)) {
    case ProportionalItem:
        if (const auto factor = ReadNumber(values[coef]))
            return {LimitMode::Proportional, *factor, 0};
        return {};
    case FixedItem: {
        const auto number = ReadNumber(values[size]);
        if (!number)
            return {};
        const long double bytes =
            *number * static_cast<long double>(UnitFactor(values.Integer(unit)));
        if (bytes < 0)
            return {};
        if (bytes >= TwoTo64)
            return beyond.value_or(SizeLimit{});
        return {LimitMode::Fixed, 0, static_cast<ByteCount>(bytes)};
    }
    default: return {};
    }
}

} // namespace

ByteCount LowerBoundOf(const RunOptions& options)
{
    const ByteCount g = options.GroupSize;
    const SizeLimit& t = options.Tolerance;
    ByteCount tolerance = 0;
    if (t.Mode == LimitMode::Proportional) {
        const long double value = t.Factor * static_cast<long double>(g);
        if (value < 0 || value >= TwoTo64)
            return g;
        tolerance = static_cast<ByteCount>(value);
    } else if (t.Mode == LimitMode::Fixed) {
        tolerance = t.Bytes;
    }
    return tolerance <= g ? g - tolerance : g;
}

ByteCount MergeLimitOf(const RunOptions& options)
{
    const SizeLimit& f = options.Merge;
    if (f.Mode == LimitMode::Fixed)
        return f.Bytes;
    if (f.Mode != LimitMode::Proportional)
        return 0;
    const long double value = f.Factor * static_cast<long double>(options.GroupSize);
    if (value < 1)
        return 0;
    if (value >= TwoTo64)
        return ByteCountMax;
    return static_cast<ByteCount>(value);
}

ByteCount ReadGroupSize(const OptionValues& values)
{
    const long double value = ParseDecimal(values[Option::GroupSize]) *
                              static_cast<long double>(UnitFactor(values.Integer(Option::Unit)));
    if (value < 0)
        throw SettingError("the group size must not be negative");
    if (value >= TwoTo64)
        throw SettingError("the group size is too large");
    return static_cast<ByteCount>(value);
}

RunOptions ReadRunOptions(const OptionValues& values)
{
    RunOptions options;
    options.GroupSize = ReadGroupSize(values);
    options.Tolerance = ReadLimit(values, Option::AcceptType, Option::AcceptCoef,
                                  Option::AcceptSize, Option::AcceptUnit, std::nullopt);
    // A merge limit beyond 64 bits merges every file it can.
    options.Merge = ReadLimit(values, Option::SmallType, Option::SmallCoef, Option::SmallSize,
                              Option::SmallUnit, SizeLimit{LimitMode::Fixed, 0, ByteCountMax});
    const auto minutes = ParseMinutes(values[Option::MaxTime]);
    if (!minutes)
        throw SettingError("the time limit must be a whole number of minutes");
    options.MaxMinutes = *minutes;
    options.TimeLimited = values.Boolean(Option::TimeOut);
    return options;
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
