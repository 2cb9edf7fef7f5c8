#pragma once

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

// Every path of one command in one compact store: the bytes in a few large
// blocks and 8 bytes per path, no string per path.
//
// The paths of an item list that is a regular file stay in that file while
// the run works, and nothing is kept per path: Load reads the file back in
// one block once the run is over and finds the paths again. On millions of
// items the engine's tables and the paths are then never in memory together.
// Paths read from a pipe or given on the command line are copied into blocks
// of 1 MiB; each block that fills up goes to an unnamed temporary file (in
// TMPDIR, else /tmp) until Load, so a pipe costs no more memory than a file.
// Where no such file can be made or written, the blocks stay in memory.
class PathStore {
public:
    // A path has at most this many bytes (its length takes 16 bits).
    static constexpr std::size_t kMaxPathBytes = 65535;

    PathStore() = default;
    ~PathStore();
    PathStore(const PathStore&) = delete;
    PathStore& operator=(const PathStore&) = delete;

    // The first `count` paths are those of the item list in this open
    // regular file, as `state` (its fstat before it was read) and `hash`
    // (the ContentHash of its bytes) describe it. Called before any AddCopy;
    // the store closes fd.
    void UseFile(int fd, const struct stat& state, std::size_t count, std::uint64_t hash);
    // A copy of path, after the file's paths.
    void AddCopy(std::string_view path);

    [[nodiscard]] std::size_t Count() const { return fileCount_ + copies_.size(); }

    // Reads the list file's paths and the copies set aside back (once; later
    // calls do nothing). Throws PathStoreError unless the list file still
    // holds the bytes that were read, or when the copies cannot be read.
    void Load();

    // Valid after Load.
    [[nodiscard]] std::string_view Path(std::size_t index) const
    {
        const Ref ref = RefOf(index);
        return {BaseOf(index) + ref.Offset, ref.Length};
    }

    // Hints for a reader that goes through the paths in an order of its own
    // (the table after a run is in size order, its paths all over the
    // store): asking for the place of a path some steps ahead, then for its
    // first bytes, hides most of the memory's latency.
    void PrefetchPlace(std::size_t index) const
    {
        __builtin_prefetch(index < fileCount_ ? &inFile_[index] : &copies_[index - fileCount_]);
    }
    void PrefetchBytes(std::size_t index) const
    {
        __builtin_prefetch(BaseOf(index) + RefOf(index).Offset);
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    struct Ref {
        std::uint64_t Offset : 48; // in the list file, or among the copies
        std::uint64_t Length : 16;
    };
    static_assert(sizeof(Ref) == 8);

    [[nodiscard]] Ref RefOf(std::size_t index) const
    {
        return index < fileCount_ ? inFile_[index] : copies_[index - fileCount_];
    }
    [[nodiscard]] const char* BaseOf(std::size_t index) const
    {
        return index < fileCount_ ? file_.get() : copied_.get();
    }
    [[nodiscard]] bool FileUnchanged() const;
    void LoadFile();
    void FindFilePaths(std::string_view bytes);
    // Writes a full block to the temporary file; returns its memory, or null
    // when it stays in memory.
    [[nodiscard]] std::unique_ptr<char[]> SetAside(std::size_t block);
    void LoadCopies();

    std::vector<Ref> copies_;
    std::vector<std::unique_ptr<char[]>> blocks_; // null: in the temporary file
    std::unique_ptr<char[]> copied_;              // after Load: the blocks one after the other
    std::size_t blockUsed_ = kBlockBytes;
    int setAside_ = -1; // the temporary file
    bool setAsideFailed_ = false;

    int fd_ = -1;
    struct stat fileState_ = {};
    std::size_t fileCount_ = 0;
    std::uint64_t fileHash_ = 0;
    std::unique_ptr<char[]> file_;
    std::vector<Ref> inFile_;
};

} // namespace sortiva
