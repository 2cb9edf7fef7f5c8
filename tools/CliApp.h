#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace sortiva {

// The whole headless front: reads the items (an item list, then the paths
// given as arguments, measured), runs one grouping run, builds the group
// folders when asked and prints the result, writing it as it is produced.
// Returns the exit status:
//   0  done;
//   1  something was not built (each listed on `err`), or `out` could not be
//      written (said on `err`);
//   2  bad input: one line went to `err`, nothing to `out`, nothing was built.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

} // namespace sortiva
