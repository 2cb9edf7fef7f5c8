#include "ItemListReader.h"

#include "ContentHash.h"
#include "FileItem.h"
#include "FolderSplit.h"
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

// What the list's lines should look like, said after a line that does not.
const char* ExpectedShape(char lineEnd)
{
    return lineEnd == '\0' ? "; -0 expects each item as SIZE<TAB>PATH ended by a NUL byte, as "
                             "find -printf '%s\\t%p\\0' and du -0 -sb write it"
                           : "; --items expects one item a line: SIZE<TAB>PATH, as "
                             "find -printf '%s\\t%p\\n' and du -sb write it";
}

// Whether a NUL-ended item holds a line end followed by a byte count and a
// tab or space: the lines of a list meant for --items, read with -0.
bool HoldsAnotherLine(std::string_view path)
{
    for (std::size_t lf = path.find('\n'); lf != std::string_view::npos;
         lf = path.find('\n', lf + 1)) {
        std::size_t i = lf + 1;
        while (i < path.size() && path[i] >= '0' && path[i] <= '9')
            ++i;
        if (i > lf + 1 && i < path.size() && (path[i] == '\t' || path[i] == ' '))
            return true;
    }
    return false;
}

// The path below the prefix, when it is one a build can make under a group
// folder: no empty, "." or ".." name. Empty when it is not.
std::string_view KeptPart(std::string_view path, std::string_view prefix)
{
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix)
        return {};
    const std::string_view kept = path.substr(prefix.size());
    for (std::size_t start = 0; start <= kept.size();) {
        std::size_t slash = kept.find('/', start);
        if (slash == std::string_view::npos)
            slash = kept.size();
        const std::string_view name = kept.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..")
            return {};
        start = slash + 1;
    }
    return kept;
}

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
            Fail(number_, line.WrongShape ? line.Problem + std::string(ExpectedShape(lineEnd_))
                                          : std::string(line.Problem));
        if (line.Blank)
            return;
        if (lineEnd_ == '\0' && HoldsAnotherLine(line.Path))
            Fail(number_, "the path holds a line end followed by another size and path, as a "
                          "list of lines would" +
                              std::string(ExpectedShape(lineEnd_)) +
                              "; a list of lines is read with --items");
        std::string_view kept;
        if (!medium_.KeepFrom.empty()) {
            kept = KeptPart(line.Path, medium_.KeepFrom);
            if (kept.empty())
                Fail(number_, "'" + std::string(line.Path) +
                                  "' is not a path below the --keep-paths-from folder '" +
                                  std::string(medium_.KeepFrom) +
                                  "' (nor one that names no '.', '..' or empty folder)");
        }
        ByteCount size = line.Size;
        if (medium_.Figures) {
            size = SaturatingAdd(
                ListedItemOnMedium(*medium_.Figures, std::string(line.Path), line.Size),
                KeptFoldersOnMedium(*medium_.Figures, kept));
            if (FileTooLarge(*medium_.Figures, line.Size) && medium_.TooLarge)
                medium_.TooLarge->push_back(sizes_.size());
        }
        // Every total the run forms is at most the sum of all sizes, so one
        // check here keeps all of them from wrapping around.
        if (size > std::numeric_limits<ByteCount>::max() - total_)
            Fail(number_, "the sizes add up to more than 16 EiB");
        if (sizes_.size() >= kFirstPackageId)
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
    [[noreturn]] void Fail(std::uint64_t number, const std::string& why) const
    {
        // A NUL-ended list has no lines: its items are counted instead.
        throw ItemListError((lineEnd_ == '\0' ? "item " : "line ") + std::to_string(number) + ": " +
                            why);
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

std::string KeepPrefix(std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty())
        return {};
    return folder == "/" ? std::string("/") : std::string(folder) + "/";
}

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
