#pragma once

#include <string>
#include <vector>

namespace sortiva {

// The path with links, "." and ".." resolved (realpath); empty when it
// cannot be resolved.
[[nodiscard]] std::string RealPath(const std::string& path);

// Appends the names in the open folder `folder`, but "." and "..", in the
// order the folder gives them; false when it cannot be read. Reads through a
// descriptor of its own, so `folder` stays open and where it was.
bool FolderNames(int folder, std::vector<std::string>& names);

} // namespace sortiva
