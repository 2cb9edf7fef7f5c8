/*
 * Holds the command line to the same option table that the panel uses. Two tests build a run
 * twice, once by parsing arguments and once by converting an OptionValues filled with control
 * texts, and compare the results field by field. The second of them also walks the table, so a row
 * with a flag but no case fails. The last test cuts each chosen option's lines out of the usage
 * text and looks there for the default held in its table row.
 */
#include "CliOptions.h"
#include "OptionTable.h"
#include "RunOptions.h"
#include "Units.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sortiva {
namespace {

// The options as the window would convert its controls holding `values`.
RunOptions AsThePanel(OptionValues values)
{
    return ReadRunOptions(values);
}

// The checks are EXPECTs, so one differing field does not hide the others; the label tells which
// case failed.
void ExpectSameRun(const RunOptions& cli, const RunOptions& panel, const std::string& label)
{
    EXPECT_EQ(cli.GroupSize, panel.GroupSize) << label;
    EXPECT_EQ(cli.Tolerance, panel.Tolerance) << label;
    EXPECT_EQ(cli.Merge, panel.Merge) << label;
    EXPECT_EQ(cli.MaxMinutes, panel.MaxMinutes) << label;
    EXPECT_EQ(cli.TimeLimited, panel.TimeLimited) << label;
}

// Without its options, sortiva-cli runs with the panel's defaults.
TEST(CliOptionTable, DefaultsAreThePanels)
{
    // Only the group size and its unit are set, because the command line refuses to run without a
    // size. Whatever else is compared comes from the defaults on both sides.
    OptionValues panel;
    panel[Option::GroupSize] = "1.44";
    panel.SetInteger(Option::Unit, 2);
    const CliOptions cli = ParseCliOptions({"--group-size", "1.44", "--unit", "Mb"});
    ExpectSameRun(cli.Run, AsThePanel(panel), "defaults");
    // SplitFolders and BuildMove stand outside Run, so ExpectSameRun does not cover them.
    EXPECT_EQ(cli.SplitFolders, OptionValues().Boolean(Option::SplitFolders));
    EXPECT_EQ(cli.BuildMove, OptionValues().Integer(Option::GroupType) == 1);
}

// Each long option the table binds sets its option as the panel's control
// does: the same values give the same run. Every bound flag has its case.
TEST(CliOptionTable, EachFlagSetsItsOptionAsThePanelDoes)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<Option, std::string>> panel; // the controls' texts
    };
    // Units and list choices are given to the panel as indexes: bytes is 0, Kb 1, Mb 2 and Gb 3.
    // One flag may need two controls: --time-limit 7 both switches TimeOut on and sets MaxTime to
    // 7.
    const Case cases[] = {
        {{"--group-size", "2,5", "--unit", "Gb"},
         {{Option::GroupSize, "2,5"}, {Option::Unit, "3"}}},
        {{"--tolerance", "fixed", "--tolerance-size", "2.5", "--tolerance-unit", "Kb"},
         {{Option::AcceptType, "1"}, {Option::AcceptSize, "2.5"}, {Option::AcceptUnit, "1"}}},
        {{"--tolerance-unit", "bytes", "--tolerance", "fixed"},
         {{Option::AcceptType, "1"}, {Option::AcceptUnit, "0"}}},
        {{"--tolerance-coef", "0,25"}, {{Option::AcceptCoef, "0,25"}}},
        {{"--tolerance", "none"}, {{Option::AcceptType, "2"}}},
        {{"--merge", "fixed", "--merge-size", "3", "--merge-unit", "Mb"},
         {{Option::SmallType, "1"}, {Option::SmallSize, "3"}, {Option::SmallUnit, "2"}}},
        {{"--merge-coef", "0.5"}, {{Option::SmallCoef, "0.5"}}},
        {{"--merge", "none"}, {{Option::SmallType, "2"}}},
        {{"--time-limit", "7"}, {{Option::TimeOut, "1"}, {Option::MaxTime, "7"}}},
        {{"--build-path", "out", "--build-mode", "move"}, {{Option::GroupType, "1"}}},
        {{"--split-folders"}, {{Option::SplitFolders, "1"}}},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        // The required size comes first, so the case that gives --group-size and --unit again
        // relies on the later value winning: 1 Mb becomes 2,5 Gb, just as its texts overwrite the
        // panel's below.
        std::vector<std::string> args{"--group-size", "1", "--unit", "Mb"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        OptionValues panel;
        panel[Option::GroupSize] = "1";
        panel.SetInteger(Option::Unit, 2);
        for (const auto& [id, text] : c.panel)
            panel[id] = text;
        const std::string label = c.args.front();
        const CliOptions cli = ParseCliOptions(args);
        ExpectSameRun(cli.Run, AsThePanel(panel), label);
        EXPECT_EQ(cli.SplitFolders, panel.Boolean(Option::SplitFolders)) << label;
        EXPECT_EQ(cli.BuildMove, panel.Integer(Option::GroupType) == 1) << label;
        for (const std::string& arg : c.args)
            covered.insert(arg);
    }
    // Only the cases' own arguments were collected, not the leading --group-size and --unit, so
    // those two need a case as well. Values such as "fixed" are in the set too, but only flags are
    // looked up.
    for (const OptionRow& row : OptionTable) {
        if (!row.Flag.empty()) {
            EXPECT_TRUE(covered.count(std::string(row.Flag))) << row.Flag << " has no case";
        }
    }
}

// What --help says of each default is the table's.
TEST(CliOptionTable, HelpStatesTheTablesDefaults)
{
    const std::string usage = CliUsage();
    // The help's words for the defaults of the items and units.
    const auto word = [](const OptionRow& row) -> std::string {
        // List choices put the name before "(default)", while units and plain values stand inside
        // the parentheses. The row's default is an index in text form, so "1" picks the second
        // name, and at() throws if it lies outside the names.
        switch (row.Id) {
        case Option::AcceptType:
        case Option::SmallType:
            return std::string(LimitItemNames.at(std::stoul(std::string(row.Default)))) +
                   " (default)";
        case Option::AcceptUnit:
        case Option::SmallUnit:
            return "(default " + std::string(UnitNames.at(std::stoul(std::string(row.Default)))) +
                   ")";
        case Option::GroupType: return row.Default == "0" ? "copy (default)" : "move (default)";
        default: return "(default " + std::string(row.Default) + ")";
        }
    };
    for (const Option id : {Option::AcceptType, Option::AcceptCoef, Option::AcceptSize,
                            Option::AcceptUnit, Option::SmallType, Option::SmallCoef,
                            Option::SmallSize, Option::SmallUnit, Option::GroupType}) {
        const OptionRow& row = RowOf(id);
        // The trailing space keeps --tolerance from matching --tolerance-unit or --tolerance-coef.
        const std::size_t at = usage.find("  " + std::string(row.Flag) + " ");
        ASSERT_NE(at, std::string::npos) << row.Flag;
        // The option's own lines: up to the next option.
        const std::size_t next = usage.find("\n      --", at + 1);
        // For the last option next is npos, and substr then simply runs to the end of the text.
        const std::string lines = usage.substr(at, next - at);
        EXPECT_NE(lines.find(word(row)), std::string::npos) << row.Flag << ": " << lines;
    }
}

} // namespace
} // namespace sortiva
