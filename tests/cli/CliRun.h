#pragma once

#include "CliApp.h"

#include <sstream>
#include <string>
#include <vector>

namespace sortiva::testing {

// One run of the headless front in this process, standard input given.
struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunCli(args, in, out, err);
    return {status, out.str(), err.str()};
}

} // namespace sortiva::testing
