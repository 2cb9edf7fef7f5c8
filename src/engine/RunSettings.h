#pragma once

#include "MediumRules.h"

#include <string>

namespace sortiva {

// Tolerance and merging modes, as the items of their radio groups.
enum LimitMode : int { Proportional = 0, Fixed = 1, NoLimit = 2 };

// The options panel as a run reads it: numbers stay text exactly as typed,
// lists are item indices (-1 = no selection). The defaults are the panel's.
struct RunSettings {
    std::string GroupSizeText;
    int Unit = 2; // Mb

    int AcceptType = Proportional;
    std::string AcceptCoef = "0.001";
    std::string AcceptSize = "500";
    int AcceptUnit = 1; // Kb

    int SmallType = Proportional;
    std::string SmallCoef = "0.0001";
    std::string SmallSize = "50";
    int SmallUnit = 1; // Kb

    std::string MaxTimeText = "5"; // whole minutes, read when the run starts
    char DecimalSeparator = '.';

    // Not on the panel: what the chosen medium forbids besides its size.
    MediumRules Medium;
};

} // namespace sortiva
