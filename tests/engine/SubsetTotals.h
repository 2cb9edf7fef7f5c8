#pragma once

#include "ByteCount.h"

#include <set>
#include <vector>

namespace sortiva::testing {

// Every total of exactly k items from position p on, counted out one
// subset at a time: the reference for the search's tables of totals.
inline void CollectTotals(const std::vector<ByteCount>& sizes, std::size_t from, std::size_t k,
                          ByteCount total, std::set<ByteCount>& totals)
{
    if (k == 0) {
        totals.insert(total);
        return;
    }
    for (std::size_t i = from; i + k <= sizes.size(); ++i)
        CollectTotals(sizes, i + 1, k - 1, total + sizes[i], totals);
}

inline std::set<ByteCount> SubsetTotals(const std::vector<ByteCount>& sizes, std::size_t p,
                                        std::size_t k)
{
    std::set<ByteCount> totals;
    CollectTotals(sizes, p, k, 0, totals);
    return totals;
}

} // namespace sortiva::testing
