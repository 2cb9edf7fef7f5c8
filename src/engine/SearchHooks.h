#pragma once

#include "ByteCount.h"

#include <cstddef>

namespace sortiva {

struct RunFlags;

// The loops of the production search that can run long; each reads the
// shared flags every few thousand steps of its work.
enum class SearchLoop {
    PlainWalk,   // the walk of the order with only the cheapest tests
    BoundedWalk, // the walk that proves what a subtree can reach first
    Maximum,     // the branch and bound for a subtree's largest total
    PairMaximum, // its sweep over pairs
    Tables,      // building the tables of a suffix's totals
};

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
    // Not a logical moment: the production search has just read the flags
    // in this loop (the literal search has no such loops). A flag set here,
    // or by another thread while this waits, is seen at the next reading or
    // evaluation, as one set by the window would be: tests use it to see
    // that every loop heeds the flags soon enough.
    virtual void FlagsRead(RunFlags&, SearchLoop) {}
};

} // namespace sortiva
