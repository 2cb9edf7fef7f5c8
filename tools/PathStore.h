#pragma once

#include "PathBlocks.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace sortiva {

// The paths of the item list file could not be read back as they were read:
// the file changed in between (its paths could name other files now), or it
// could not be read.
class PathStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two pieces a stored path is made of: the first bytes of its block's
// head, then its own. The split never falls inside a UTF-8 sequence (the
// rest never starts with a continuation byte, 0x80 to 0xBF, unless the
// head's piece is empty), so a writer may take the pieces one after the
// other as it would take the whole path: the same characters, the same
// bytes that are not UTF-8.
struct PathPieces {
    std::string_view Head;
    std::string_view Rest;

    [[nodiscard]] std::size_t Size() const { return Head.size() + Rest.size(); }
};

// Every path of one command in one compact store. After Load the paths are
// in blocks of kBlockPaths by their number: the first of a block, its head,
// is kept whole; each other keeps the length of the part it shares with its
// head (1 byte below 128, at most 3) and its bytes after that part.
// Neighbouring paths of a list share their folders, so the paths take
// less: 37 % of their bytes on a list of /usr from find, 62 % on
// bench/make-big-list's (90 of 145 MB). 4 bytes a path tell where each lies
// (PathBlocks). No string per path, and none of the list's other bytes. A
// path comes back in O(1): its head's first bytes and its own.
//
// The paths of an item list that is a regular file stay in that file while
// the run works, and nothing is kept per path: Load reads the file back in
// blocks once the run is over and copies its paths out. On millions of
// items the engine's tables and the paths are then never in memory
// together. Paths read from a pipe or given on the command line go, each
// after its length, to an unnamed temporary file (in TMPDIR, else /tmp) in
// blocks of 1 MiB until Load: nothing is kept per path, so a pipe costs no
// more memory than a file. Where no such file can be made or written, the
// blocks stay in memory.
class PathStore {
public:
    // A path has at most this many bytes.
    static constexpr std::size_t kMaxPathBytes = 65535;
    // Paths a block holds: its head whole, the others after what they share
    // with it.
    static constexpr std::size_t kBlockPaths = PathBlocks::kPaths;

    PathStore() = default;
    ~PathStore();
    PathStore(const PathStore&) = delete;
    PathStore& operator=(const PathStore&) = delete;

    // The first `count` paths, `pathBytes` bytes in all, are those of the
    // item list in this open regular file, as `state` (its fstat before it
    // was read) and `hash` (the ContentHash of its bytes) describe it.
    // Its lines end in `lineEnd`. Called before any AddCopy; the store
    // closes fd.
    void UseFile(int fd, const struct stat& state, std::size_t count, std::uint64_t pathBytes,
                 std::uint64_t hash, char lineEnd = '\n');
    // A copy of path, after the file's paths.
    void AddCopy(std::string_view path);

    [[nodiscard]] std::size_t Count() const
    {
        return loaded_ ? places_.Size() : fileCount_ + copyCount_;
    }

    // Brings every path into the store (once; later calls do nothing).
    // Throws PathStoreError unless the list file still holds the bytes that
    // were read, or when the copies cannot be read back; once it has thrown,
    // every later call throws.
    void Load();

    // The path numbered `index`; valid after Load. A head, or a path that
    // shares nothing with its head, is viewed where it is kept; another is
    // put together in `scratch`. The view is valid until `scratch` or the
    // store changes.
    [[nodiscard]] std::string_view Path(std::size_t index, std::string& scratch) const
    {
        const PathPieces pieces = Pieces(index);
        if (pieces.Head.empty())
            return pieces.Rest;
        scratch.assign(pieces.Head);
        scratch.append(pieces.Rest);
        return scratch;
    }
    // The same path as its two pieces, for a writer that copies them out
    // without putting them together first; valid after Load.
    [[nodiscard]] PathPieces Pieces(std::size_t index) const
    {
        const PathBlocks::Place place = places_[index];
        const char* const bytes = bytes_.get();
        const std::string_view kept(bytes + place.Begin,
                                    static_cast<std::size_t>(place.End - place.Begin));
        if (index % kBlockPaths == 0)
            return {{}, kept};
        const Shared shared = SharedOf(kept);
        return {{bytes + place.Block, shared.Bytes}, kept.substr(shared.Length)};
    }
    // The path's length in bytes, without putting it together; valid after Load.
    [[nodiscard]] std::size_t Size(std::size_t index) const { return Pieces(index).Size(); }

    // Hints for a reader that goes through the paths in an order of its own
    // (the table after a run is in size order, its paths all over the
    // store): asking for the place of a path some steps ahead (its block's
    // line in PathBlocks), then for the first two lines of its head (what
    // it shares rarely reaches further) and for both ends of its own bytes
    // (the first holds the count of what it shares), hides most of the
    // memory's latency.
    void PrefetchPlace(std::size_t index) const { places_.Prefetch(index); }
    void PrefetchBytes(std::size_t index) const
    {
        const PathBlocks::Place place = places_[index];
        __builtin_prefetch(bytes_.get() + place.Block);
        __builtin_prefetch(bytes_.get() + place.Block + 63);
        __builtin_prefetch(bytes_.get() + place.Begin);
        __builtin_prefetch(bytes_.get() + place.End - 1);
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // How many bytes a path shares with its head, as its kept bytes begin
    // with it: 7 bits a byte, low ones first, the high bit set when more
    // follow.
    struct Shared {
        std::size_t Bytes = 0;
        std::size_t Length = 0; // of the count
    };
    [[nodiscard]] static Shared SharedOf(std::string_view kept)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(kept.data());
        if (at[0] < 0x80)
            return {at[0], 1};
        if (at[1] < 0x80)
            return {(at[0] & 0x7fu) | std::size_t{at[1]} << 7, 2};
        return {(at[0] & 0x7fu) | std::size_t{at[1] & 0x7fu} << 7 | std::size_t{at[2]} << 14, 3};
    }
    [[nodiscard]] bool FileUnchanged() const;
    // Keeps the next path, as its head or after what it shares with it.
    void Append(std::string_view path);
    void LoadFile();
    // Writes the full last block to the temporary file; returns its memory,
    // or null when it stays in memory.
    [[nodiscard]] std::unique_ptr<char[]> SetAside();
    // Bytes of the copies, after those before.
    void PutCopy(std::string_view bytes);
    void LoadCopies();

    std::unique_ptr<char[]> bytes_; // after Load: the bytes kept of every path, in order
    PathBlocks places_;             // after Load: where they lie
    std::uint64_t stored_ = 0;      // while loading: the bytes kept so far
    std::uint64_t head_ = 0;        // while loading: where the last head begins
    std::size_t headSize_ = 0;      // and its bytes

    // Paths copied before Load, each after its length, one after the other
    // across the blocks.
    std::size_t copyCount_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_; // null: in the temporary file
    std::uint64_t copyBytes_ = 0;
    int setAside_ = -1; // the temporary file
    bool setAsideFailed_ = false;

    int fd_ = -1;
    struct stat fileState_ = {};
    std::size_t fileCount_ = 0;
    std::uint64_t filePathBytes_ = 0;
    std::uint64_t fileHash_ = 0;
    char lineEnd_ = '\n';
    bool loaded_ = false;
    bool failed_ = false; // a Load threw
};

} // namespace sortiva
