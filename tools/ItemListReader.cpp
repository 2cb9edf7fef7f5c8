#include "ItemListReader.h"

#include "ContentHash.h"
#include "ItemLine.h"
#include "ItemSize.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva {

namespace {

// Checks and records one line at a time.
class LineParser {
public:
    LineParser(std::vector<ByteCount>& sizes, PathStore* copies, const ListMedium& medium)
        : sizes_(sizes), copies_(copies), medium_(medium), first_(sizes.size()),
          total_(std::accumulate(sizes.begin(), sizes.end(), ByteCount{0}))
    {
    }

    // The line's bytes without its LF.
    void Line(std::string_view text)
    {
        ++number_;
        const ItemLine line = ParseItemLine(text);
        if (line.Problem)
            Fail(number_, line.Problem);
        if (line.Blank)
            return;
        ByteCount size = line.Size;
        if (medium_.Figures) {
            size = ListedItemOnMedium(*medium_.Figures, std::string(line.Path), line.Size);
            if (FileTooLarge(*medium_.Figures, line.Size) && medium_.TooLarge)
                medium_.TooLarge->push_back(sizes_.size());
        }
        // Every total the run forms is at most the sum of all sizes, so one
        // check here keeps all of them from wrapping around.
        if (size > std::numeric_limits<ByteCount>::max() - total_)
            Fail(number_, "the sizes add up to more than 16 EiB");
        if (sizes_.size() >= std::numeric_limits<ItemIndex>::max())
            Fail(number_, "more items than a run can count");
        total_ += size;
        sizes_.push_back(size);
        if (medium_.Figures && medium_.Lengths)
            medium_.Lengths->push_back(line.Size);
        if (copies_)
            copies_->AddCopy(line.Path);
    }

    // The line after the last complete one has passed the bound before its
    // end was seen.
    [[noreturn]] void NextTooLong() const { Fail(number_ + 1, "longer than 64 KiB"); }

    [[nodiscard]] std::size_t Items() const { return sizes_.size() - first_; }

private:
    [[noreturn]] static void Fail(std::uint64_t number, const char* why)
    {
        throw ItemListError("line " + std::to_string(number) + ": " + why);
    }

    std::vector<ByteCount>& sizes_;
    PathStore* copies_; // null: the paths stay in the file
    const ListMedium& medium_;
    const std::size_t first_;
    ByteCount total_;
    std::uint64_t number_ = 0;
};

// Cuts the input into lines, one large block at a time. `read` fills up to
// `room` bytes and returns how many it gave, 0 at the end; `seen` is shown
// every byte.
template <typename Read, typename Seen>
void SplitLines(Read&& read, Seen&& seen, LineParser& parser)
{
    // A block holds the longest line that is not refused plus its LF, so a
    // line never needs more than one block.
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static_assert(kBlockBytes > kMaxItemLineBytes + 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    char* const data = buffer.get();
    std::size_t begin = 0; // first byte of the next line
    std::size_t end = 0;   // bytes held
    for (;;) {
        const std::size_t got = read(data + end, kBlockBytes - end);
        seen(data + end, got);
        end += got;
        while (const void* lf = std::memchr(data + begin, '\n', end - begin)) {
            const auto stop = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
            parser.Line({data + begin, stop - begin});
            begin = stop + 1;
        }
        if (end - begin > kMaxItemLineBytes)
            parser.NextTooLong();
        if (got == 0) {
            if (begin < end)
                parser.Line({data + begin, end - begin});
            return;
        }
        std::memmove(data, data + begin, end - begin);
        end -= begin;
        begin = 0;
    }
}

[[noreturn]] void ReadFailed(int error)
{
    throw ItemListError(std::string("the item list could not be read: ") + std::strerror(error));
}

} // namespace

void ReadItemList(std::istream& in, std::vector<ByteCount>& sizes, PathStore& paths,
                  const ListMedium& medium)
{
    LineParser parser(sizes, &paths, medium);
    SplitLines(
        [&](char* to, std::size_t room) {
            in.read(to, static_cast<std::streamsize>(room));
            if (in.bad())
                throw ItemListError("the item list could not be read");
            return static_cast<std::size_t>(in.gcount());
        },
        [](const char*, std::size_t) {}, parser);
}

void ReadItemList(int fd, std::vector<ByteCount>& sizes, PathStore& paths, const ListMedium& medium)
{
    struct CloseAtExit {
        int fd;
        ~CloseAtExit()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } file{fd};
    struct stat state = {};
    if (::fstat(fd, &state) != 0)
        ReadFailed(errno);
    // A regular file can be read again after the run. Files of /proc and
    // /sys call themselves regular but have no size: they are streams.
    const bool regular = S_ISREG(state.st_mode) && state.st_size > 0;
    LineParser parser(sizes, regular ? nullptr : &paths, medium);
    ContentHash hash;
    SplitLines(
        [&](char* to, std::size_t room) {
            for (;;) {
                const ssize_t got = ::read(fd, to, room);
                if (got >= 0)
                    return static_cast<std::size_t>(got);
                if (errno != EINTR)
                    ReadFailed(errno);
            }
        },
        [&](const char* bytes, std::size_t size) {
            if (regular)
                hash.Add(bytes, size);
        },
        parser);
    if (regular) {
        paths.UseFile(fd, state, parser.Items(), hash.Value());
        file.fd = -1;
    }
}

} // namespace sortiva
