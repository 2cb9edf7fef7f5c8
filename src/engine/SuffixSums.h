#pragma once

#include "ByteCount.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace sortiva {

// For a list of sizes in descending order: every total that exactly k items
// from position p on can reach, as one sorted table per (p, k), so that the
// largest such total within a room is a binary search instead of a branch and
// bound. The table of (p, k) is the merge of the table of (p + 1, k) with the
// size at p added to each total of the table of (p + 1, k - 1); tables are
// built on demand from the end of the list towards its front. Equal totals
// are kept once, so that runs of equal sizes give small tables.
//
// Tables grow combinatorially with the suffix: each has a size cap, all share
// a budget of 16 MB, and the caller grants an allowance in proportion to the
// work the tables save, so that an easy search never pays for building them.
// The allowance counts the totals each merge reads, which is what building
// costs: on a grid, where most totals repeat, a table of a long suffix holds
// few totals but is made from many.
// A (p, k) beyond these limits is simply not available, and the caller bounds
// it another way.
class SuffixSums {
public:
    // Forgets every table. The list is read, not copied: it must stay
    // unchanged until the next Reset.
    void Reset(const std::vector<ByteCount>& descending);

    // The first position from p on at which the table of k items exists,
    // after building what the limits allow with all tables together made
    // from at most `allowance` totals read (and so holding at most that
    // many); the list's length when there is none.
    [[nodiscard]] std::size_t LowestFrom(std::size_t p, std::size_t k, std::size_t allowance)
    {
        if (Has(p, k))
            return p; // the common case, without a call
        return Build(p, k, allowance);
    }
    // Whether the table of k items from p on exists already.
    [[nodiscard]] bool Has(std::size_t p, std::size_t k) const
    {
        return k >= 2 && k <= MaxItems && p < m_ && Built(k) > m_ - p;
    }

    // Totals read to build all tables so far: what building them has cost.
    [[nodiscard]] std::size_t Work() const { return read_; }

    // The largest total of k items from p on that is at most room, when it is
    // at least atLeast. Needs LowestFrom(p, k, ...) == p.
    [[nodiscard]] std::optional<ByteCount> MaxWithin(std::size_t p, std::size_t k,
                                                     ByteCount atLeast, ByteCount room) const;

private:
    // The tables of one item count, by the length of their suffix.
    struct Tables {
        std::vector<std::size_t> Begin; // where the table starts in pool_
        std::vector<std::size_t> End;
        bool Capped = false;  // the next longer suffix would break a cap
        std::size_t Next = 0; // at most this many totals in the next longer one
    };
    [[nodiscard]] std::size_t Built(std::size_t k) const { return tables_[k - 2].Begin.size(); }
    std::size_t Build(std::size_t p, std::size_t k, std::size_t allowance);
    bool Extend(std::size_t k, std::size_t length, std::size_t allowance);
    static std::size_t Merge(const ByteCount* a, std::size_t na, const ByteCount* b, std::size_t nb,
                             ByteCount add, ByteCount* out);

    const std::vector<ByteCount>* sizes_ = nullptr;
    std::size_t m_ = 0;
    // The distinct sizes, ascending: those of the suffix of len items are
    // the first distinctIn_[len], the totals of one item there.
    std::vector<ByteCount> distinct_;
    std::vector<std::size_t> distinctIn_;
    std::vector<Tables> tables_; // index k - 2
    // Every table, one after another. Allocated once at the budget's size but
    // not initialised: only the pages that tables fill are ever touched.
    std::unique_ptr<ByteCount[]> pool_;
    std::size_t total_ = 0; // entries of pool_ in use
    std::size_t read_ = 0;  // totals the merges read

    static constexpr std::size_t MaxItems = 12;
    static constexpr std::size_t TableCap = std::size_t{1} << 16;
    static constexpr std::size_t Budget = std::size_t{1} << 21;
};

// A hint that the total at p is read soon; nothing where the compiler has no
// such hint.
inline void PrefetchTotal(const ByteCount* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// In the header: the search asks this in its innermost loop.
inline std::optional<ByteCount> SuffixSums::MaxWithin(std::size_t p, std::size_t k,
                                                      ByteCount atLeast, ByteCount room) const
{
    const Tables& t = tables_[k - 2];
    const std::size_t len = m_ - p;
    const ByteCount* base = pool_.get() + t.Begin[len];
    std::size_t n = t.End[len] - t.Begin[len];
    if (n == 0 || base[0] > room || base[n - 1] < atLeast)
        return std::nullopt;
    if (base[n - 1] <= room)
        return base[n - 1];
    // The last total at most room, by a binary search without branches on
    // the data, reading ahead: the look-ups of one search go to unrelated
    // places of large tables, where a mispredicted branch or a wait for
    // memory costs far more than the comparison. This halves the search.
    while (n > 1) {
        const std::size_t half = n / 2;
        PrefetchTotal(base + half / 2); // both places the next step may look at
        PrefetchTotal(base + half + half / 2);
        // A step of 0 or half, not a choice of pointers: compilers keep the
        // former a conditional move in every place this is inlined.
        base += base[half] <= room ? half : 0;
        n -= half;
    }
    if (*base > room || *base < atLeast)
        return std::nullopt;
    return *base;
}

} // namespace sortiva
