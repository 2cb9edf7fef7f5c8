#pragma once

#include "CliMedium.h"
#include "GroupBuilder.h"
#include "GroupingRun.h"
#include "GroupListWriter.h"
#include "IndexTable.h"
#include "MediumChoice.h"
#include "OutputBuffer.h"
#include "PathStore.h"

#include <vector>

namespace sortiva {

// Both writers take the table after the run (`items`, in its order) with the
// paths in `paths`, and write as they go: the output is never built whole.

// What a run had besides its groups; each part is reported when given.
struct RunExtras {
    const MediumChoice* Medium = nullptr; // the sizes are on this medium
    // With a medium: each item's plain byte length, by its number in the store.
    const std::vector<ByteCount>* Lengths = nullptr;
    const BuildReport* Build = nullptr;
    const ListReport* Lists = nullptr;
    // What the medium cannot keep, found before the build.
    const std::vector<MediumProblem>* MediumProblems = nullptr;
};

// The run as one JSON object on one line: group_size, lower_bound,
// merge_limit, medium when one is in force (name or null, capacity, its
// figures, reserve_total), groups (number, total, caption), not_grouped
// (number, total, or null), items (path, size, then length, the plain byte
// length, with a medium; group), then build (folders, renamed, problems,
// cancelled) and lists (written, renamed, problems, stale) when given, and
// medium_problems (group, path, what) with a medium that has any. A path
// that is not valid UTF-8 is shown with U+FFFD in "path" and kept exactly in
// "path_hex".
void WriteRunJson(OutputBuffer& out, const RunResult& result, const std::vector<ResultItem>& items,
                  const PathStore& paths, const RunExtras& extras);

// The run as a readable listing: the medium when one is in force, then each
// group with its caption and files. `items` in ResultOrder::ByGroup.
void WriteListing(OutputBuffer& out, const RunResult& result, const std::vector<ResultItem>& items,
                  const PathStore& paths, const MediumChoice* medium);

} // namespace sortiva
