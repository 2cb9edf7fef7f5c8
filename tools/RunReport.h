#pragma once

#include "GroupBuilder.h"
#include "GroupingRun.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace sortiva {

// The run as one JSON object: limits, groups, "Not grouped", and the item
// table in its order after the run. A path that is not valid UTF-8 is shown
// with replacement characters in "path" and kept exactly in "path_hex".
[[nodiscard]] nlohmann::ordered_json RunToJson(const RunResult& result, const ItemTable& items);

// What a build did: {"folders": [...], "renamed": [{"path", "name"}], "problems": [{"group", "path", "what"}]}
[[nodiscard]] nlohmann::ordered_json BuildToJson(const BuildReport& report);

// The run as a readable listing: each group with its caption and files.
void WriteListing(std::ostream& out, const RunResult& result, const ItemTable& items);

} // namespace sortiva
