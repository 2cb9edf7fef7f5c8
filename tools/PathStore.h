#pragma once

#include "PathEnds.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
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

// Every path of one command in one compact store: after Load, the paths'
// bytes one after the other in a single block and 4 bytes per path for
// where each ends; no string per path, and none of the list's other bytes.
//
// The paths of an item list that is a regular file stay in that file while
// the run works, and nothing is kept per path: Load reads the file back in
// blocks once the run is over and copies its paths out. On millions of
// items the engine's tables and the paths are then never in memory
// together. Paths read from a pipe or given on the command line go to an
// unnamed temporary file (in TMPDIR, else /tmp) in blocks of 1 MiB until
// Load, so a pipe costs no more memory than a file; where no such file can
// be made or written, the blocks stay in memory.
class PathStore {
public:
    // A path has at most this many bytes.
    static constexpr std::size_t kMaxPathBytes = 65535;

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
        return loaded_ ? ends_.Size() : fileCount_ + copyEnds_.Size();
    }

    // Brings every path into the store (once; later calls do nothing).
    // Throws PathStoreError unless the list file still holds the bytes that
    // were read, or when the copies cannot be read back; once it has thrown,
    // every later call throws.
    void Load();

    // Valid after Load.
    [[nodiscard]] std::string_view Path(std::size_t index) const
    {
        const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
        return {bytes_.get() + begin, static_cast<std::size_t>(ends_[index] - begin)};
    }

    // Hints for a reader that goes through the paths in an order of its own
    // (the table after a run is in size order, its paths all over the
    // store): asking for the place of a path some steps ahead, then for its
    // first bytes, hides most of the memory's latency.
    void PrefetchPlace(std::size_t index) const { __builtin_prefetch(ends_.PlaceOf(index)); }
    void PrefetchBytes(std::size_t index) const
    {
        __builtin_prefetch(bytes_.get() + (index == 0 ? 0 : ends_[index - 1]));
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    [[nodiscard]] bool FileUnchanged() const;
    void LoadFile();
    // Writes the full last block to the temporary file; returns its memory,
    // or null when it stays in memory.
    [[nodiscard]] std::unique_ptr<char[]> SetAside();
    void LoadCopies();

    std::unique_ptr<char[]> bytes_; // after Load: every path, in order
    PathEnds ends_;                 // after Load

    // Paths copied before Load, one after the other across the blocks.
    PathEnds copyEnds_;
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
