#pragma once

#include <functional>

namespace sortiva {

// Runs work on a worker thread while the window thread keeps its event loop
// going, so windows stay painted; refresh runs on the window thread every
// intervalMs until the work is done. Returns when the work has finished.
// With userInput false, input is held back until then.
void RunOffWindowThread(const std::function<void()>& work, const std::function<void()>& refresh,
                        int intervalMs, bool userInput);

} // namespace sortiva
