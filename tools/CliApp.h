#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace sortiva {

// Items were left out of the groups; as rsync's status 23 (partial transfer)
// tells a script that not everything got through.
inline constexpr int kLeftOutStatus = 3;

// The whole headless front: reads the items (an item list, then the paths
// given as arguments, measured), runs one grouping run, builds the group
// folders when asked and prints the result, writing it as it is produced.
// The listing comes before anything is built; progress is drawn on `err`
// when `errIsTerminal` (a log file would fill with redrawn lines).
// Returns the exit status:
//   0  done: every item is in a group, built or listed when asked;
//   1  something was not built (each listed on `err`), or `out` could not be
//      written (said on `err`);
//   2  bad input: said on `err` (a usage error in one line and a hint at
//      --help), nothing to `out`, nothing was built or written;
//   3  (kLeftOutStatus) done, but items were left out of the groups ("Not
//      grouped"; each named on `err`): a script must not take the groups
//      for the whole;
//   128 + the signal when SIGINT, SIGTERM or SIGHUP cancelled it.
// A signal's status comes before 1, and 1 before 3.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool errIsTerminal = false);

} // namespace sortiva
