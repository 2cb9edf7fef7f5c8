#pragma once

#include <string>
#include <vector>

namespace sortiva {

// Something in a dropped item that a FAT or exFAT medium cannot keep as it
// is: copying the group onto it would fail or change it.
struct MediumFinding {
    std::string Path; // the item, or a path beneath it
    std::string What; // "holds ':'", "is a symbolic link, ...", ...
};

// A finding's text for a name FatNameProblem refuses ("holds ':'").
[[nodiscard]] std::string FatNameWhat(const std::string& problem);

// Walks one dropped item, folders to every depth, links never followed, and
// appends what FAT and exFAT cannot store: names FatNameProblem refuses
// (the item's own name too), symbolic links (neither holds any), and names
// in one folder that differ only in case. A path that cannot be read is
// left to measuring, which reports it.
void CheckItemForFat(const std::string& path, std::vector<MediumFinding>& findings);

} // namespace sortiva
