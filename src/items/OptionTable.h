#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sortiva {

// How a stored value is kept. Names and kinds are a stored contract: files
// written by every earlier release use them.
enum class OptionKind {
    Text,    // kept exactly as typed, numbers included
    Integer, // a 32-bit integer; -1 = no selection
    Boolean, // the integers 1 and 0; any other integer reads as true
};

// The window's stored values, in the order they are loaded.
enum class Option : std::uint8_t {
    GroupSize,
    Unit,
    Options, // the options panel unfolded
    AcceptType,
    AcceptCoef,
    AcceptSize,
    AcceptUnit,
    SmallType,
    SmallCoef,
    SmallSize,
    SmallUnit,
    Priority,
    Top,
    Left,
    Width,
    Height,
    TimeOut,
    MaxTime,
    StayOnTop,
    GroupType,
    GroupPath,
    SplitFolders,
};
inline constexpr std::size_t kOptionCount = 22;

// The items of the tolerance and merging radio groups, which their stored
// integers number; sortiva-cli names them by LimitItemNames.
enum LimitItem : int { ProportionalItem = 0, FixedItem = 1, NoneItem = 2 };
inline constexpr std::array<std::string_view, 3> LimitItemNames{"proportional", "fixed", "none"};

// One option, bound once: its stored name and kind, its default in the
// stored form (integers and booleans in decimal), the window's control
// holding it (by its object name: the window's frame is "MainForm") and the
// long option of sortiva-cli that sets it. The window loads, saves and
// resets every row through its control; sortiva-cli starts from the
// defaults and converts them as the window converts its controls.
struct OptionRow {
    Option Id;
    std::string_view Stored;
    OptionKind Kind;
    std::string_view Default; // "~": the home folder ("C:\" on Windows)
    std::string_view Control; // empty: none
    std::string_view Flag;    // empty: none
    bool Reset;               // the options panel's Reset restores it
};

inline constexpr std::string_view kHomeFolder = "~";

// clang-format off
inline constexpr std::array<OptionRow, kOptionCount> OptionTable{{
    {Option::GroupSize,    "GroupSize",    OptionKind::Text,    "",       "Edit",          "--group-size",     false},
    {Option::Unit,         "Unit",         OptionKind::Integer, "0",      "CbUnit",        "--unit",           false},
    {Option::Options,      "Options",      OptionKind::Boolean, "0",      "mnOptions",     "",                 false},
    {Option::AcceptType,   "AcceptType",   OptionKind::Integer, "0",      "DefAcceptType", "--tolerance",      true},
    {Option::AcceptCoef,   "AcceptCoef",   OptionKind::Text,    "0.001",  "DefAcceptCoef", "--tolerance-coef", true},
    {Option::AcceptSize,   "AcceptSize",   OptionKind::Text,    "500",    "DefAcceptSize", "--tolerance-size", true},
    {Option::AcceptUnit,   "AcceptUnit",   OptionKind::Integer, "1",      "DefAcceptUnit", "--tolerance-unit", true},
    {Option::SmallType,    "SmallType",    OptionKind::Integer, "0",      "DefSmallType",  "--merge",          true},
    {Option::SmallCoef,    "SmallCoef",    OptionKind::Text,    "0.0001", "DefSmallCoef",  "--merge-coef",     true},
    {Option::SmallSize,    "SmallSize",    OptionKind::Text,    "50",     "DefSmallSize",  "--merge-size",     true},
    {Option::SmallUnit,    "SmallUnit",    OptionKind::Integer, "1",      "DefSmallUnit",  "--merge-unit",     true},
    {Option::Priority,     "Priority",     OptionKind::Integer, "1",      "PriorityTrack", "",                 true},
    {Option::Top,          "Top",          OptionKind::Integer, "101",    "MainForm",      "",                 false},
    {Option::Left,         "Left",         OptionKind::Integer, "200",    "MainForm",      "",                 false},
    {Option::Width,        "Width",        OptionKind::Integer, "413",    "MainForm",      "",                 false},
    {Option::Height,       "Height",       OptionKind::Integer, "513",    "MainForm",      "",                 false},
    {Option::TimeOut,      "TimeOut",      OptionKind::Boolean, "0",      "DefTimeOut",    "--time-limit",     true},
    {Option::MaxTime,      "MaxTime",      OptionKind::Text,    "5",      "DefMaxTime",    "--time-limit",     true},
    {Option::StayOnTop,    "StayOnTop",    OptionKind::Boolean, "0",      "mnStayOnTop",   "",                 false},
    {Option::GroupType,    "GroupType",    OptionKind::Integer, "0",      "DefGroupType",  "--build-mode",     true},
    {Option::GroupPath,    "GroupPath",    OptionKind::Text,    "~",      "DefGroupPath",  "--build-path",     true},
    {Option::SplitFolders, "SplitFolders", OptionKind::Boolean, "0",      "SplitFolders",  "--split-folders",  true},
}};
// clang-format on

[[nodiscard]] constexpr const OptionRow& RowOf(Option id)
{
    return OptionTable[static_cast<std::size_t>(id)];
}

// The row stored under that name, or null when the name is not one of them
// (names are case-sensitive, as the store's keys are).
[[nodiscard]] constexpr const OptionRow* FindStoredOption(std::string_view stored)
{
    for (const OptionRow& row : OptionTable)
        if (row.Stored == stored)
            return &row;
    return nullptr;
}

// Every option's value in its stored form, as text: what the window's
// controls hold or what sortiva-cli was given, before anything is converted.
// Starts at the table's defaults.
class OptionValues {
public:
    OptionValues();

    [[nodiscard]] const std::string& operator[](Option id) const
    {
        return values_[static_cast<std::size_t>(id)];
    }
    [[nodiscard]] std::string& operator[](Option id)
    {
        return values_[static_cast<std::size_t>(id)];
    }

    // An integer's value; `fallback` when the text is not one.
    [[nodiscard]] int Integer(Option id, int fallback = -1) const;
    // A boolean's value: any integer but 0 is true, as the store reads it.
    [[nodiscard]] bool Boolean(Option id) const;
    void SetInteger(Option id, int value);
    void SetBoolean(Option id, bool value);

private:
    std::array<std::string, kOptionCount> values_;
};

} // namespace sortiva
