#pragma once

#include "CliOptions.h"
#include "GroupingRun.h"
#include "IndexTable.h"
#include "MediumChoice.h"
#include "PathStore.h"
#include "StoreItemPaths.h"

#include <optional>
#include <string>

namespace sortiva {

// The medium the options ask for, or nothing for none: a preset with its
// capacity, or another capacity from --group-size and --unit, its figures
// replaced by --block-size, --entry-overhead and --reserve; or, without a
// preset, those figures on a medium of no overhead with the group size as
// its capacity. With a medium, the run's group size becomes what its
// reserve leaves of the capacity, in bytes.
//
// Throws UsageError when the figures are no usable medium.
[[nodiscard]] std::optional<MediumChoice> ResolveCliMedium(CliOptions& options);

// The presets with their figures, as --medium list prints them.
[[nodiscard]] std::string MediumListText();

// The medium's rules for a run over a table whose ids are numbers in
// `paths` (MakeIndexTable): the items numbered in `tooLarge` cannot be
// stored; root entries are counted from where each item stands below its
// group folder as `view` gives it (a piece's kept path, else its last
// component), the paths loaded for it only when `count` items could need
// more than the root holds. `view` must outlive the rules. Throws
// PathStoreError as PathStore::Load does.
[[nodiscard]] MediumRules CliMediumRules(const Medium& medium, PathStore& paths,
                                         const StoreItemPaths& view, std::size_t count,
                                         const std::vector<std::size_t>& tooLarge);

// Something the medium cannot keep as the groups hold it; Group 0: the
// item is in no group.
struct MediumProblem {
    ItemIndex Group = 0;
    std::string Path;
    std::string What;
};

// For a medium with FAT's names: what copying the groups onto it would lose
// or fail at, found before anything is built. Names in one group's root
// that differ only in case, and in each folder the build makes for kept
// paths, whose names must be FAT's too; for the items numbered
// `firstMeasured` and up, which were measured on the disk, what
// CheckItemForFat finds in them; for the listed ones before, known by their
// path only, their own names. Items in no group are left out. `items` in any
// order, `paths` readable.
[[nodiscard]] std::vector<MediumProblem>
CheckGroupsForMedium(const Medium& medium, const std::vector<ResultItem>& items,
                     const ItemPaths& paths, std::size_t firstMeasured, const RunResult& result);

// One problem as sortiva-cli writes it on standard error.
[[nodiscard]] std::string MediumProblemText(const MediumProblem& problem);

} // namespace sortiva
