#include "ExchangeSortOrder.h"

#include <algorithm>
#include <deque>

namespace sortiva {

namespace {

class PositionCounter {
public:
    explicit PositionCounter(std::size_t n) : tree_(n + 1, 0) {}
    void Add(std::size_t position)
    {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1))
            ++tree_[i];
    }
    // Number of added positions below `position`.
    [[nodiscard]] std::size_t CountBelow(std::size_t position) const
    {
        ItemIndex count = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1))
            count += tree_[i];
        return count;
    }

private:
    std::vector<ItemIndex> tree_;
};

void RotateLeft(std::deque<ItemIndex>& run, std::size_t by)
{
    if (run.size() < 2)
        return;
    by %= run.size();
    if (by <= run.size() / 2) {
        for (; by > 0; --by) {
            run.push_back(run.front());
            run.pop_front();
        }
    } else {
        for (by = run.size() - by; by > 0; --by) {
            run.push_front(run.back());
            run.pop_back();
        }
    }
}

} // namespace

std::vector<ItemIndex> ExchangeSortOrder(const std::vector<ByteCount>& sizes)
{
    std::vector<SizeAndIndex> keyed(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        keyed[i] = {sizes[i], static_cast<ItemIndex>(i)};
    return ExchangeSortOrder(std::move(keyed));
}

std::vector<ItemIndex> ExchangeSortOrder(std::vector<SizeAndIndex>&& keyed)
{
    const std::size_t n = keyed.size();
    // Largest first, then by position: contiguous pairs sort faster than indices.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Only the indices and where a size changes are needed from here on;
    // the pairs go, as on millions of entries they are most of the memory.
    std::vector<ItemIndex> byValue(n);
    std::vector<bool> sizeChanges(n + 1, true);
    for (std::size_t i = 0; i < n; ++i) {
        byValue[i] = keyed[i].second;
        if (i > 0 && keyed[i].first == keyed[i - 1].first)
            sizeChanges[i] = false;
    }
    std::vector<SizeAndIndex>().swap(keyed);

    std::vector<ItemIndex> order;
    order.reserve(n);
    PositionCounter larger(n);
    std::size_t largerTotal = 0;
    std::deque<ItemIndex> run;

    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && !sizeChanges[last])
            ++last;

        if (last - first == 1) { // a size of its own: no tie to order
            order.push_back(byValue[first]);
            larger.Add(byValue[first]);
            ++largerTotal;
            first = last;
            continue;
        }

        // Larger entries before the first equal one only leave while the run
        // is empty; each later one rotates the run that has formed by one.
        run.clear();
        std::size_t seen = larger.CountBelow(byValue[first]);
        run.push_back(byValue[first]);
        for (std::size_t k = first + 1; k < last; ++k) {
            const std::size_t below = larger.CountBelow(byValue[k]);
            RotateLeft(run, below - seen);
            seen = below;
            run.push_back(byValue[k]);
        }
        RotateLeft(run, largerTotal - seen);
        order.insert(order.end(), run.begin(), run.end());

        for (std::size_t k = first; k < last; ++k)
            larger.Add(byValue[k]);
        largerTotal += last - first;
        first = last;
    }
    return order;
}

} // namespace sortiva
