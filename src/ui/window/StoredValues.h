#pragma once

#include <array>
#include <string_view>

namespace sortiva {

// The 21 values the window keeps between starts, in the order they are
// loaded. Their names and kinds are a stored contract: files written by
// every earlier release use them.
enum class StoredKind {
    Text,    // kept exactly as typed, numbers included
    Integer, // a 32-bit integer; -1 = no selection
    Boolean, // the integers 1 and 0; any other integer reads as true
};

struct StoredValue {
    std::string_view name;
    StoredKind kind;
};

inline constexpr std::array<StoredValue, 22> StoredValues{{
    {"GroupSize", StoredKind::Text},     {"Unit", StoredKind::Integer},
    {"Options", StoredKind::Boolean},    {"AcceptType", StoredKind::Integer},
    {"AcceptCoef", StoredKind::Text},    {"AcceptSize", StoredKind::Text},
    {"AcceptUnit", StoredKind::Integer}, {"SmallType", StoredKind::Integer},
    {"SmallCoef", StoredKind::Text},     {"SmallSize", StoredKind::Text},
    {"SmallUnit", StoredKind::Integer},  {"Priority", StoredKind::Integer},
    {"Top", StoredKind::Integer},        {"Left", StoredKind::Integer},
    {"Width", StoredKind::Integer},      {"Height", StoredKind::Integer},
    {"TimeOut", StoredKind::Boolean},    {"MaxTime", StoredKind::Text},
    {"StayOnTop", StoredKind::Boolean},  {"GroupType", StoredKind::Integer},
    {"GroupPath", StoredKind::Text},     {"SplitFolders", StoredKind::Boolean},
}};

// The stored value of that name, or null when the name is not one of them
// (names are case-sensitive, as the store's keys are).
[[nodiscard]] constexpr const StoredValue* FindStoredValue(std::string_view name)
{
    for (const StoredValue& v : StoredValues)
        if (v.name == name)
            return &v;
    return nullptr;
}

} // namespace sortiva
