#pragma once

#include "GroupBuilder.h"
#include "GroupingRun.h"
#include "IndexTable.h"
#include "OutputBuffer.h"
#include "PathStore.h"

#include <vector>

namespace sortiva {

// Both writers take the table after the run (`items`, in its order) with the
// paths in `paths`, and write as they go: the output is never built whole.

// The run as one JSON object on one line: group_size, lower_bound,
// merge_limit, groups (number, total, caption), not_grouped (number, total,
// or null), items (path, size, group), then build when `build` is given
// (folders, renamed, problems, cancelled). A path that is not valid UTF-8 is
// shown with U+FFFD in "path" and kept exactly in "path_hex".
void WriteRunJson(OutputBuffer& out, const RunResult& result, const std::vector<ResultItem>& items,
                  const PathStore& paths, const BuildReport* build);

// The run as a readable listing: each group with its caption and files.
void WriteListing(OutputBuffer& out, const RunResult& result, const std::vector<ResultItem>& items,
                  const PathStore& paths);

} // namespace sortiva
