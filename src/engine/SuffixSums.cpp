#include "SuffixSums.h"

#include <algorithm>

namespace sortiva {

void SuffixSums::Reset(const std::vector<ByteCount>& descending)
{
    sizes_ = &descending;
    m_ = descending.size();
    // The pair table of a suffix is made from the sizes of the suffix one item
    // shorter, each distinct size once (equal sizes give equal totals), and
    // how long a suffix has a table depends on how many of its totals are
    // equal, not on its length alone: every distinct size is kept.
    distinct_.clear();
    distinctIn_.assign(1, 0);
    for (auto it = descending.rbegin(); it != descending.rend(); ++it) {
        if (distinct_.empty() || distinct_.back() != *it)
            distinct_.push_back(*it);
        distinctIn_.push_back(distinct_.size());
    }
    total_ = 0;
    read_ = 0;
    tables_.resize(MaxItems - 1);
    for (std::size_t k = 2; k <= MaxItems; ++k) {
        Tables& t = tables_[k - 2];
        // Suffixes shorter than k have no totals of k items: empty tables.
        const std::size_t empty = std::min(k, m_ + 1);
        t.Begin.assign(empty, 0);
        t.End.assign(empty, 0);
        t.Capped = false;
        t.Next = 0;
    }
}

std::size_t SuffixSums::Build(std::size_t p, std::size_t k, std::size_t allowance)
{
    if (k < 2 || k > MaxItems || p >= m_)
        return m_;
    const Tables& t = tables_[k - 2];
    if (Built(k) <= m_ - p && !t.Capped && read_ + t.Next <= allowance)
        Extend(k, m_ - p, allowance);
    return std::max(p, m_ + 1 - Built(k));
}

// Builds the tables of k items for suffixes up to `length` items long.
//
// What each new table reads, and why it exists: the table of a suffix of len
// items, whose first position is r = m - len, is made from
//  - the table of k items of the suffix of len - 1 items: tables of one item
//    count are made in order of length, so Begin holds it (index len - 1 <
//    Begin.size() == len);
//  - the totals of k - 1 items of the suffix of len - 1 items: for k = 2 these
//    are its distinct sizes, distinct_[0 .. distinctIn_[len - 1] - 1], all
//    kept since len <= m;
//    for k > 2 the table of k - 1 items, extended to len - 1 first;
//  - the size at r, with 0 <= r < m since 1 <= len <= m.
// It reads and writes at most the sum of the two counts, checked against the
// allowance and the budget that pool_ holds before anything is written.
bool SuffixSums::Extend(std::size_t k, std::size_t length, std::size_t allowance)
{
    Tables& t = tables_[k - 2];
    while (t.Begin.size() <= length) {
        const std::size_t len = t.Begin.size(); // the new table's suffix length
        const std::size_t r = m_ - len;         // and its first position
        // Totals of k - 1 items from r + 1 on, ascending.
        const ByteCount* shorter = distinct_.data();
        std::size_t shorterCount = distinctIn_[len - 1];
        if (k > 2) {
            if (Built(k - 1) < len && !Extend(k - 1, len - 1, allowance)) {
                t.Capped = tables_[k - 3].Capped;
                return false;
            }
            const Tables& s = tables_[k - 3];
            shorter = pool_.get() + s.Begin[len - 1];
            shorterCount = s.End[len - 1] - s.Begin[len - 1];
        }
        const std::size_t longerBegin = t.Begin[len - 1];
        const std::size_t longerCount = t.End[len - 1] - longerBegin;
        const std::size_t most = longerCount + shorterCount;
        if (most > TableCap || total_ + most > Budget) {
            t.Capped = true;
            return false;
        }
        if (read_ + most > allowance) {
            t.Next = most;
            return false;
        }
        if (!pool_)
            pool_ = std::make_unique_for_overwrite<ByteCount[]>(Budget);
        const std::size_t begin = total_;
        read_ += most;
        total_ += Merge(pool_.get() + longerBegin, longerCount, shorter, shorterCount, (*sizes_)[r],
                        pool_.get() + begin);
        t.Begin.push_back(begin);
        t.End.push_back(total_);
    }
    return true;
}

// out = a merged with b + add, ascending, each total once. Both inputs are
// ascending; a holds each total once. The totals of a below the first of
// b + add, and those of b + add above the last of a, are copied as they are;
// only where the two overlap are they merged, without branches on the data,
// which a merge of unrelated totals would mispredict half the time.
std::size_t SuffixSums::Merge(const ByteCount* a, std::size_t na, const ByteCount* b,
                              std::size_t nb, ByteCount add, ByteCount* out)
{
    if (nb == 0)
        return static_cast<std::size_t>(std::copy(a, a + na, out) - out);
    std::size_t i = static_cast<std::size_t>(std::lower_bound(a, a + na, b[0] + add) - a);
    std::size_t j = 0;
    std::size_t n = static_cast<std::size_t>(std::copy(a, a + i, out) - out);
    ByteCount previous = i > 0 ? out[n - 1] : b[0] + add - 1; // differs from the next total
    while (i < na && j < nb) {
        const ByteCount x = a[i], y = b[j] + add;
        const ByteCount v = x <= y ? x : y;
        i += x <= y;
        j += x > y;
        out[n] = v;
        n += v != previous;
        previous = v;
    }
    // One list is used up; the rest of the other is above every total so far
    // but may start with the last one.
    if (i < na) {
        i += a[i] == previous;
        n = static_cast<std::size_t>(std::copy(a + i, a + na, out + n) - out);
    } else {
        for (; j < nb; ++j) {
            const ByteCount v = b[j] + add;
            out[n] = v;
            n += v != previous;
            previous = v;
        }
    }
    return n;
}

} // namespace sortiva
