#include "ExchangeSortOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

namespace sortiva {

namespace {

// Counts added positions below a given one, in O(log n) each.
class PositionCounter {
public:
    explicit PositionCounter(std::size_t n) : tree_(n + 1, 0) {}
    void Add(std::size_t position)
    {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1))
            ++tree_[i];
    }
    [[nodiscard]] ItemIndex CountBelow(std::size_t position) const
    {
        ItemIndex count = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1))
            count += tree_[i];
        return count;
    }

private:
    std::vector<ItemIndex> tree_;
};

// Entries largest first, equal sizes by index: each entry's order by size
// and where each size's run starts in it (and, last, the count).
struct SizeOrder {
    std::vector<ItemIndex> Order;
    std::vector<ItemIndex> RunStart;
};

// Below this many entries a comparison sort beats the radix sort's counts.
constexpr std::size_t kRadixFrom = 4096;

template <class SizeOf> SizeOrder ComparisonSorted(std::size_t n, SizeOf sizeOf)
{
    SizeOrder sorted{std::vector<ItemIndex>(n), {}};
    for (std::size_t i = 0; i < n; ++i)
        sorted.Order[i] = static_cast<ItemIndex>(i);
    std::sort(sorted.Order.begin(), sorted.Order.end(), [&](ItemIndex a, ItemIndex b) {
        const ByteCount sa = sizeOf(a);
        const ByteCount sb = sizeOf(b);
        return sa != sb ? sa > sb : a < b;
    });
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || sizeOf(sorted.Order[i]) != sizeOf(sorted.Order[i - 1]))
            sorted.RunStart.push_back(static_cast<ItemIndex>(i));
    sorted.RunStart.push_back(static_cast<ItemIndex>(n));
    return sorted;
}

// A stable radix sort of 8-byte keys, each the size's distance below the
// largest over the entry's index: the entries come in index order, so only
// the size's bits need passes, 11 bits a pass, and a pass over a digit every
// size shares is skipped (on a disk's files 2 or 3 passes in all). On
// millions of entries this takes a fraction of a comparison sort's time.
// Sizes and indices that do not fit in 64 bits together go to the
// comparison sort.
template <class SizeOf> SizeOrder SortedLargestFirst(std::size_t n, SizeOf sizeOf)
{
    ByteCount largest = 0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, sizeOf(i));
    const unsigned indexBits = n > 1 ? std::bit_width(n - 1) : 0;
    const unsigned sizeBits = std::bit_width(largest);
    if (n < kRadixFrom || indexBits + sizeBits > 64)
        return ComparisonSorted(n, sizeOf);

    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    const unsigned digits = (sizeBits + kBits - 1) / kBits;
    const auto key = [&](std::size_t i) { return (largest - sizeOf(i)) << indexBits | i; };
    const auto digit = [&](std::uint64_t k, unsigned d) {
        return static_cast<std::size_t>(k >> (indexBits + d * kBits)) & (kBuckets - 1);
    };
    std::vector<std::array<std::size_t, kBuckets>> counts(digits);
    for (auto& count : counts)
        count.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = key(i);
        for (unsigned d = 0; d < digits; ++d)
            ++counts[d][digit(k, d)];
    }

    // Written in full by each pass: not cleared first, which on millions of
    // entries costs as much as a pass.
    auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    std::unique_ptr<std::uint64_t[]> other;
    bool placed = false; // whether `keys` holds the entries yet
    for (unsigned d = 0; d < digits; ++d) {
        std::array<std::size_t, kBuckets>& next = counts[d];
        if (next[digit(key(0), d)] == n)
            continue; // every key has this digit: the pass would change nothing
        std::size_t start = 0;
        for (std::size_t& count : next)
            start += std::exchange(count, start);
        if (!placed) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t k = key(i);
                keys[next[digit(k, d)]++] = k;
            }
            placed = true;
            continue;
        }
        if (!other)
            other = std::make_unique_for_overwrite<std::uint64_t[]>(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t k = keys[i];
            other[next[digit(k, d)]++] = k;
        }
        keys.swap(other);
    }
    other.reset();
    if (!placed) // all sizes equal
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = key(i);

    SizeOrder sorted{std::vector<ItemIndex>(n), {}};
    const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        sorted.Order[i] = static_cast<ItemIndex>(keys[i] & indexMask);
        if (i == 0 || (keys[i] >> indexBits) != (keys[i - 1] >> indexBits))
            sorted.RunStart.push_back(static_cast<ItemIndex>(i));
    }
    sorted.RunStart.push_back(static_cast<ItemIndex>(n));
    return sorted;
}

// The places a run of equal sizes takes, as a ring built by insertions:
// `at[k]` is where the k-th of them was put among the k before it. Returns
// each place's entry. Inserting into an array moves the entries after the
// place, a few cache lines for the runs most sizes have, which beats the
// tree below (a chain of dependent loads) up to a few thousand entries; the
// longer runs are placed from the last insertion back, each into the
// at[k]-th place still free.
void PlaceInsertions(const std::vector<ItemIndex>& at, const ItemIndex* members,
                     std::vector<ItemIndex>& ring)
{
    const std::size_t m = at.size();
    ring.clear();
    if (m <= 2048) {
        ring.reserve(m);
        for (std::size_t k = 0; k < m; ++k)
            ring.insert(ring.begin() + at[k], members[k]);
        return;
    }
    ring.resize(m);
    // A Fenwick tree of the free places, every one free at first, padded
    // with entries no count reaches: the search below then needs no bounds
    // check and no branch, which the processor could not foresee.
    const std::size_t top = std::bit_floor(m);
    std::vector<ItemIndex> free(2 * top, 0);
    std::fill(free.begin() + static_cast<std::ptrdiff_t>(m) + 1, free.end(), ~ItemIndex{0});
    for (std::size_t i = 1; i <= m; ++i) {
        free[i] += 1;
        if (const std::size_t up = i + (i & (~i + 1)); up <= m)
            free[up] += free[i];
    }
    for (std::size_t k = m; k-- > 0;) {
        // The free place with at[k] free places before it.
        std::size_t place = 0;
        ItemIndex before = at[k];
        for (std::size_t step = top; step > 0; step >>= 1) {
            const std::size_t probe = place + step;
            const ItemIndex count = free[probe];
            const bool past = count <= before;
            place = past ? probe : place;
            before = past ? before - count : before;
        }
        ring[place] = members[k];
        for (std::size_t i = place + 1; i <= m; i += i & (~i + 1))
            --free[i];
    }
}

template <class SizeOf> std::vector<ItemIndex> ExchangeSortOrderOf(std::size_t n, SizeOf sizeOf)
{
    SizeOrder sorted = SortedLargestFirst(n, sizeOf);
    std::vector<ItemIndex>& order = sorted.Order;
    const std::vector<ItemIndex>& runStart = sorted.RunStart;
    if (runStart.size() == n + 1) // no tie
        return order;
    // Each entry's size rank, largest first.
    auto rankOf = std::make_unique_for_overwrite<ItemIndex[]>(n);
    for (std::size_t rank = 0; rank + 1 < runStart.size(); ++rank)
        for (std::size_t i = runStart[rank]; i < runStart[rank + 1]; ++i)
            rankOf[order[i]] = static_cast<ItemIndex>(rank);

    const auto runLength = [&](std::size_t rank) { return runStart[rank + 1] - runStart[rank]; };

    // In index order, the number of larger entries before each entry with a
    // tie, written where the entry stands in size order: the runs below then
    // read their counts one after the other, not from all over the table.
    auto largerBefore = std::make_unique_for_overwrite<ItemIndex[]>(n);
    {
        std::vector<ItemIndex> next(runStart.begin(), runStart.end() - 1);
        PositionCounter larger(runStart.size() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const ItemIndex rank = rankOf[i];
            if (runLength(rank) > 1)
                largerBefore[next[rank]++] = larger.CountBelow(rank);
            larger.Add(rank);
        }
    }
    rankOf.reset();

    // Each run of ties: the first entry starts the ring; before each later
    // one arrives, the ring turns by the larger entries that left in
    // between, and it joins at the end; at last the ring turns by the larger
    // entries after the last one. Turns are kept as where the ring starts.
    std::vector<ItemIndex> members;
    std::vector<ItemIndex> at;
    std::vector<ItemIndex> ring;
    for (std::size_t rank = 0; rank + 1 < runStart.size(); ++rank) {
        const std::size_t first = runStart[rank];
        const std::size_t m = runLength(rank);
        if (m == 1)
            continue;
        members.assign(order.begin() + static_cast<std::ptrdiff_t>(first),
                       order.begin() + static_cast<std::ptrdiff_t>(first + m));
        at.assign(m, 0);
        std::size_t start = 0; // in the ring of the k entries so far
        for (std::size_t k = 1; k < m; ++k) {
            const std::size_t turn = largerBefore[first + k] - largerBefore[first + k - 1];
            start += turn;
            if (start >= k) // a division only when the ring turns past its start
                start %= k;
            at[k] = static_cast<ItemIndex>(start);
            ++start; // the entry joined before the start: it is the ring's last
        }
        // All `first` larger entries leave in the end.
        start = (start + (first - largerBefore[first + m - 1])) % m;
        PlaceInsertions(at, members.data(), ring);
        for (std::size_t j = 0; j < m; ++j)
            order[first + j] = ring[(start + j) % m];
    }
    return order;
}

} // namespace

std::vector<ItemIndex> ExchangeSortOrder(const std::vector<ByteCount>& sizes)
{
    return ExchangeSortOrderOf(sizes.size(), [&](std::size_t i) { return sizes[i]; });
}

std::vector<ItemIndex> ExchangeSortOrder(std::span<const FileItem> items)
{
    return ExchangeSortOrderOf(items.size(), [&](std::size_t i) { return items[i].Size; });
}

} // namespace sortiva
