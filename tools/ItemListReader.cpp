#include "ItemListReader.h"

#include <charconv>

namespace sortiva {

void ReadItemList(std::istream& in, ItemTable& items)
{
    ItemTable read;
    std::string line;
    // Every total the run forms is at most the sum of all sizes, so one check
    // here keeps all of them from wrapping around.
    ByteCount total = 0;
    for (const TFileItem& item : items)
        total += item.Size;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (line.empty())
            continue;
        const auto fail = [&](const std::string& why) {
            throw ItemListError("line " + std::to_string(number) + ": " + why);
        };
        ByteCount size = 0;
        const char* begin = line.data();
        const char* end = begin + line.size();
        const auto [stop, ec] = std::from_chars(begin, end, size);
        if (stop == begin)
            fail("does not start with a byte count");
        if (ec == std::errc::result_out_of_range)
            fail("the byte count is too large");
        if (stop == end || (*stop != '\t' && *stop != ' '))
            fail("expected one tab or space after the byte count, then the path");
        if (stop + 1 == end)
            fail("the path is missing");
        if (size > ~ByteCount{0} - total)
            fail("the sizes add up to more than 16 EiB");
        total += size;
        TFileItem item;
        item.Size = size;
        item.Path.assign(stop + 1, end);
        read.push_back(std::move(item));
    }
    if (in.bad())
        throw ItemListError("the item list could not be read");
    for (TFileItem& item : read)
        items.push_back(std::move(item));
}

} // namespace sortiva
