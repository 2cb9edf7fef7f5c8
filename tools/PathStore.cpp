#include "PathStore.h"

#include "ContentHash.h"
#include "ItemLine.h"
#include "LineBlocks.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace sortiva {

namespace {

[[noreturn]] void Changed()
{
    throw PathStoreError("the item list changed while it was read");
}

// How many first bytes of a and b, both `size` long at least, are the same;
// eight bytes a step, as paths share tens of bytes with their heads.
std::size_t SharedLength(const char* a, const char* b, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(x ^ y)
                                                                       : std::countl_zero(x ^ y);
            return i + static_cast<std::size_t>(bit) / 8;
        }
    }
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

// A path's length, or what it shares with its head, as the store keeps it
// before the bytes (SharedOf reads it back): 7 bits a byte, low ones first,
// the high bit set when more follow. Returns the end of what it wrote.
constexpr std::size_t kCountBytes = 3;
static_assert(PathStore::kMaxPathBytes < std::size_t{1} << (7 * kCountBytes));
char* PutCount(char* to, std::size_t count)
{
    for (; count >= 0x80; count >>= 7)
        *to++ = static_cast<char>(0x80 | (count & 0x7f));
    *to++ = static_cast<char>(count);
    return to;
}

bool Continues(char byte)
{
    const auto c = static_cast<unsigned char>(byte);
    return c >= 0x80 && c <= 0xbf;
}

} // namespace

PathStore::~PathStore()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (setAside_ >= 0)
        ::close(setAside_);
}

void PathStore::UseFile(int fd, const struct stat& state, std::size_t count,
                        std::uint64_t pathBytes, std::uint64_t hash, char lineEnd)
{
    if (copyCount_ > 0 || fileCount_ > 0 || loaded_ || fd_ >= 0)
        throw std::logic_error("PathStore::UseFile after other paths");
    fd_ = fd;
    fileState_ = state;
    fileCount_ = count;
    filePathBytes_ = pathBytes;
    fileHash_ = hash;
    lineEnd_ = lineEnd;
}

void PathStore::AddCopy(std::string_view path)
{
    if (path.size() > kMaxPathBytes)
        throw PathStoreError("a path is longer than 64 KiB");
    if (loaded_)
        throw std::logic_error("PathStore::AddCopy after Load");
    // Its length first, so that nothing per path stays in memory.
    char length[kCountBytes];
    PutCopy({length, static_cast<std::size_t>(PutCount(length, path.size()) - length)});
    PutCopy(path);
    ++copyCount_;
}

void PathStore::PutCopy(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (copyBytes_ == blocks_.size() * kBlockBytes) {
            // A block set aside lends its memory to the next one.
            std::unique_ptr<char[]> next = blocks_.empty() ? nullptr : SetAside();
            blocks_.push_back(next ? std::move(next)
                                   : std::make_unique_for_overwrite<char[]>(kBlockBytes));
        }
        const std::size_t used = copyBytes_ - (blocks_.size() - 1) * kBlockBytes;
        const std::size_t part = std::min(bytes.size(), kBlockBytes - used);
        std::memcpy(blocks_.back().get() + used, bytes.data(), part);
        copyBytes_ += part;
        bytes.remove_prefix(part);
    }
}

std::unique_ptr<char[]> PathStore::SetAside()
{
    if (setAsideFailed_)
        return nullptr;
    if (setAside_ < 0) {
        const char* folder = std::getenv("TMPDIR");
        setAside_ =
            ::open(folder && *folder ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (setAside_ < 0) {
            setAsideFailed_ = true;
            return nullptr;
        }
    }
    const std::size_t block = blocks_.size() - 1;
    const char* bytes = blocks_[block].get();
    const auto at = static_cast<off_t>(block * kBlockBytes);
    for (std::size_t done = 0; done < kBlockBytes;) {
        const ssize_t wrote =
            ::pwrite(setAside_, bytes + done, kBlockBytes - done, at + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) { // a full disk: this block and the next stay in memory
            setAsideFailed_ = true;
            return nullptr;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return std::move(blocks_[block]);
}

bool PathStore::FileUnchanged() const
{
    // The same file, of the same size and times; a change within the times'
    // resolution is caught by the content's hash.
    struct stat now = {};
    return ::fstat(fd_, &now) == 0 && now.st_dev == fileState_.st_dev &&
           now.st_ino == fileState_.st_ino && now.st_size == fileState_.st_size &&
           now.st_mtim.tv_sec == fileState_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == fileState_.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == fileState_.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == fileState_.st_ctim.tv_nsec;
}

void PathStore::Load()
{
    if (loaded_)
        return;
    // The first reading gives up the file and the blocks as it goes: after a
    // failure nothing is left to read again, and a second try would give a
    // store without them.
    if (failed_)
        throw PathStoreError("the paths could not be read back");
    failed_ = true;
    const std::uint64_t total = filePathBytes_ + copyBytes_;
    if (total >= std::uint64_t{1} << 48)
        throw PathStoreError("the paths take more than 256 TiB");
    // Room for the paths whole and one byte more each (what a path that
    // shares nothing takes; a copy's length is counted in copyBytes_): the
    // pages past what the coded paths take are never touched, and cost no
    // memory.
    const std::size_t count = fileCount_ + copyCount_;
    bytes_ = std::make_unique_for_overwrite<char[]>(total + count + 1);
    places_.Reset(count);
    stored_ = 0;
    LoadFile();
    LoadCopies();
    failed_ = false;
    loaded_ = true;
}

void PathStore::Append(std::string_view path)
{
    char* to = bytes_.get() + stored_;
    std::size_t shared = 0;
    if (places_.Size() % kBlockPaths == 0) {
        head_ = stored_;
        headSize_ = path.size();
    } else {
        shared = SharedLength(bytes_.get() + head_, path.data(), std::min(headSize_, path.size()));
        // Not inside a UTF-8 sequence (PathPieces); a run of continuation
        // bytes, which is no UTF-8, shares less.
        while (shared > 0 && shared < path.size() && Continues(path[shared]))
            --shared;
        to = PutCount(to, shared);
    }
    const std::size_t own = path.size() - shared;
    if (own > 0)
        std::memcpy(to, path.data() + shared, own);
    stored_ = static_cast<std::uint64_t>(to + own - bytes_.get());
    places_.PushBack(stored_);
}

void PathStore::LoadFile()
{
    if (fd_ < 0)
        return;
    if (!FileUnchanged())
        Changed();
    // The same lines as at the first reading, so every one reads as then;
    // only their paths are kept.
    ContentHash hash;
    std::uint64_t offset = 0;
    std::uint64_t at = 0; // the paths' bytes as read, before they are coded
    SplitLines(
        [&](char* to, std::size_t room) {
            for (;;) {
                const ssize_t got = ::pread(fd_, to, room, static_cast<off_t>(offset));
                if (got >= 0) {
                    offset += static_cast<std::uint64_t>(got);
                    return static_cast<std::size_t>(got);
                }
                if (errno != EINTR)
                    throw PathStoreError(std::string("the item list could not be read again: ") +
                                         std::strerror(errno));
            }
        },
        [&](const char* bytes, std::size_t size) { hash.Add(bytes, size); },
        [&](std::string_view text) {
            const ItemLine line = ParseItemLine(text, lineEnd_);
            if (line.Problem)
                Changed();
            if (line.Blank)
                return;
            // Within the room: a path keeps at most one byte more than its own.
            if (places_.Size() == fileCount_ || line.Path.size() > filePathBytes_ - at)
                Changed();
            Append(line.Path);
            at += line.Path.size();
        },
        [] { Changed(); }, lineEnd_);
    if (offset != static_cast<std::uint64_t>(fileState_.st_size) || places_.Size() != fileCount_ ||
        at != filePathBytes_ || hash.Value() != fileHash_ || !FileUnchanged())
        Changed();
    ::close(fd_);
    fd_ = -1;
}

void PathStore::LoadCopies()
{
    // The copies, each after its length, lie one after the other across the
    // blocks; what runs on into the next block is put together in `carry`.
    std::unique_ptr<char[]> readBack; // a block read from the temporary file
    std::string carry;
    std::size_t next = 0; // the next block
    const char* data = nullptr;
    std::size_t size = 0; // of the block at data
    std::size_t at = 0;   // in it
    const auto nextBlock = [&] {
        if (next == blocks_.size())
            throw PathStoreError("the paths set aside could not be read again: they end early");
        if (next > 0)
            blocks_[next - 1].reset();
        const std::uint64_t first = next * kBlockBytes;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, copyBytes_ - first));
        at = 0;
        data = blocks_[next++].get();
        if (data)
            return;
        if (!readBack)
            readBack = std::make_unique_for_overwrite<char[]>(kBlockBytes);
        for (std::size_t done = 0; done < size;) {
            const ssize_t got = ::pread(setAside_, readBack.get() + done, size - done,
                                        static_cast<off_t>(first + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw PathStoreError(std::string("the paths set aside could not be read again: ") +
                                     (got < 0 ? std::strerror(errno) : "the file is shorter"));
            done += static_cast<std::size_t>(got);
        }
        data = readBack.get();
    };
    // The next `count` bytes, viewed in their block or put together.
    const auto take = [&](std::size_t count) -> std::string_view {
        if (size - at >= count) {
            at += count;
            return {data + at - count, count};
        }
        carry.clear();
        while (carry.size() < count) {
            if (at == size)
                nextBlock();
            const std::size_t part = std::min(count - carry.size(), size - at);
            carry.append(data + at, part);
            at += part;
        }
        return carry;
    };
    for (std::size_t copy = 0; copy < copyCount_; ++copy) {
        std::size_t length = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (shift == 7 * kCountBytes)
                throw PathStoreError("the paths set aside could not be read again: a length is "
                                     "out of place");
            const auto byte = static_cast<unsigned char>(take(1)[0]);
            length |= std::size_t{byte & 0x7fu} << shift;
            if (byte < 0x80)
                break;
        }
        Append(take(length));
    }
    copyCount_ = 0;
    blocks_.clear();
    if (setAside_ >= 0) {
        ::close(setAside_);
        setAside_ = -1;
    }
}

} // namespace sortiva
