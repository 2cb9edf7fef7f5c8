#pragma once

#include "ByteCount.h"

#include <cstddef>

namespace sortiva {

struct RunFlags;

// Logical moments of a grouping search that every faithful implementation
// passes through in the same order. Tests set the stop and time-limit flags
// from here, so that a stop or a time limit lands at the same point of the
// search whatever its speed. Production runs pass no hooks.
class SearchHooks {
public:
    virtual ~SearchHooks() = default;
    // A cycle begins, before its pass range is counted.
    virtual void CycleStarted(RunFlags&, std::size_t /*cycle*/) {}
    // Best has just been replaced by a combination with a larger sum.
    virtual void BestReplaced(RunFlags&, ByteCount /*sum*/) {}
    // A group has just been committed under the given number.
    virtual void GroupCommitted(RunFlags&, ItemIndex /*number*/) {}
};

} // namespace sortiva
