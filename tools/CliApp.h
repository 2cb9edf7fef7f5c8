#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace sortiva {

// The whole headless front: reads the items (an item list, then the paths
// given as arguments, measured), runs one grouping run and prints the result. Returns the exit status: 0, or 2 for bad input, in which case
// one line went to `err` and nothing to `out`.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err);

} // namespace sortiva
