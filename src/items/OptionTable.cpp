#include "OptionTable.h"

#include <charconv>

namespace sortiva {

namespace {

// The table is indexed by its ids: a row out of place would bind an option
// to another's control, name or flag.
constexpr bool RowsInOrder()
{
    for (std::size_t i = 0; i < OptionTable.size(); ++i)
        if (static_cast<std::size_t>(OptionTable[i].Id) != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "OptionTable's rows must follow the order of Option");

} // namespace

OptionValues::OptionValues()
{
    for (const OptionRow& row : OptionTable)
        values_[static_cast<std::size_t>(row.Id)] = row.Default;
}

int OptionValues::Integer(Option id, int fallback) const
{
    const std::string& text = (*this)[id];
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() ? value : fallback;
}

bool OptionValues::Boolean(Option id) const
{
    return Integer(id, 0) != 0;
}

void OptionValues::SetInteger(Option id, int value)
{
    (*this)[id] = std::to_string(value);
}

void OptionValues::SetBoolean(Option id, bool value)
{
    // One character assigned, not a literal: GCC 12 warns falsely of
    // overlapping copies where a short literal is inlined into a string.
    (*this)[id].assign(1, value ? '1' : '0');
}

} // namespace sortiva
