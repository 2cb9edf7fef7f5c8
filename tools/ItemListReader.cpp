#include "ItemListReader.h"

#include "ContentHash.h"
#include "ItemLine.h"
#include "ItemSize.h"
#include "LineBlocks.h"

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
    LineParser(std::vector<ByteCount>& sizes, PathStore* copies, const ListMedium& medium,
               char lineEnd)
        : sizes_(sizes), copies_(copies), medium_(medium), lineEnd_(lineEnd), first_(sizes.size()),
          total_(std::accumulate(sizes.begin(), sizes.end(), ByteCount{0}))
    {
    }

    // The line's bytes without its end.
    void Line(std::string_view text)
    {
        ++number_;
        const ItemLine line = ParseItemLine(text, lineEnd_);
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
        pathBytes_ += line.Path.size();
    }

    // The line after the last complete one has passed the bound before its
    // end was seen.
    [[noreturn]] void NextTooLong() const { Fail(number_ + 1, "longer than 64 KiB"); }

    [[nodiscard]] std::size_t Items() const { return sizes_.size() - first_; }
    [[nodiscard]] std::uint64_t PathBytes() const { return pathBytes_; }

private:
    [[noreturn]] static void Fail(std::uint64_t number, const char* why)
    {
        throw ItemListError("line " + std::to_string(number) + ": " + why);
    }

    std::vector<ByteCount>& sizes_;
    PathStore* copies_; // null: the paths stay in the file
    const ListMedium& medium_;
    const char lineEnd_;
    const std::size_t first_;
    ByteCount total_;
    std::uint64_t number_ = 0;
    std::uint64_t pathBytes_ = 0;
};

[[noreturn]] void ReadFailed(int error)
{
    throw ItemListError(std::string("the item list could not be read: ") + std::strerror(error));
}

} // namespace

void ReadItemList(std::istream& in, std::vector<ByteCount>& sizes, PathStore& paths,
                  const ListMedium& medium, char lineEnd)
{
    LineParser parser(sizes, &paths, medium, lineEnd);
    SplitLines(
        [&](char* to, std::size_t room) {
            in.read(to, static_cast<std::streamsize>(room));
            if (in.bad())
                throw ItemListError("the item list could not be read");
            return static_cast<std::size_t>(in.gcount());
        },
        [](const char*, std::size_t) {}, [&](std::string_view line) { parser.Line(line); },
        [&] { parser.NextTooLong(); }, lineEnd);
}

void ReadItemList(int fd, std::vector<ByteCount>& sizes, PathStore& paths, const ListMedium& medium,
                  char lineEnd)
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
    LineParser parser(sizes, regular ? nullptr : &paths, medium, lineEnd);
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
        [&](std::string_view line) { parser.Line(line); }, [&] { parser.NextTooLong(); }, lineEnd);
    if (regular) {
        paths.UseFile(fd, state, parser.Items(), parser.PathBytes(), hash.Value(), lineEnd);
        file.fd = -1;
    }
}

} // namespace sortiva
