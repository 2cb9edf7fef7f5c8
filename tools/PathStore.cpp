#include "PathStore.h"

#include "ContentHash.h"
#include "ItemLine.h"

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

} // namespace

PathStore::~PathStore()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (setAside_ >= 0)
        ::close(setAside_);
}

void PathStore::UseFile(int fd, const struct stat& state, std::size_t count, std::uint64_t hash)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    fileState_ = state;
    if (!copies_.empty() || fileCount_ > 0)
        throw std::logic_error("PathStore::UseFile after other paths");
    fileCount_ = count;
    fileHash_ = hash;
    if (static_cast<std::uint64_t>(state.st_size) >= (std::uint64_t{1} << 48))
        throw PathStoreError("the item list is larger than 256 TiB");
}

void PathStore::AddCopy(std::string_view path)
{
    if (path.size() > kMaxPathBytes)
        throw PathStoreError("a path is longer than 64 KiB");
    if (kBlockBytes - blockUsed_ < path.size()) {
        std::unique_ptr<char[]> next;
        if (!blocks_.empty()) {
            std::memset(blocks_.back().get() + blockUsed_, 0, kBlockBytes - blockUsed_);
            // A block set aside lends its memory to the next one.
            next = SetAside(blocks_.size() - 1);
        }
        blocks_.push_back(next ? std::move(next)
                               : std::make_unique_for_overwrite<char[]>(kBlockBytes));
        blockUsed_ = 0;
    }
    std::memcpy(blocks_.back().get() + blockUsed_, path.data(), path.size());
    copies_.push_back(Ref{(blocks_.size() - 1) * kBlockBytes + blockUsed_, path.size()});
    blockUsed_ += path.size();
}

std::unique_ptr<char[]> PathStore::SetAside(std::size_t block)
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
    LoadFile();
    LoadCopies();
}

void PathStore::LoadFile()
{
    if (fd_ < 0)
        return;
    const auto size = static_cast<std::size_t>(fileState_.st_size);
    if (!FileUnchanged())
        Changed();
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd_, bytes.get() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw PathStoreError(std::string("the item list could not be read again: ") +
                                 std::strerror(errno));
        if (got == 0)
            Changed();
        done += static_cast<std::size_t>(got);
    }
    ContentHash hash;
    hash.Add(bytes.get(), size);
    if (!FileUnchanged() || hash.Value() != fileHash_)
        Changed();
    ::close(fd_);
    fd_ = -1;
    file_ = std::move(bytes);
    FindFilePaths({file_.get(), size});
}

void PathStore::FindFilePaths(std::string_view bytes)
{
    // The same lines as at the first reading, so every one reads as then.
    inFile_.reserve(fileCount_);
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos)
            end = bytes.size();
        const ItemLine line = ParseItemLine(bytes.substr(begin, end - begin));
        if (line.Problem || (!line.Blank && inFile_.size() == fileCount_))
            Changed();
        if (!line.Blank)
            inFile_.push_back(
                Ref{static_cast<std::uint64_t>(line.Path.data() - bytes.data()), line.Path.size()});
        begin = end + 1;
    }
    if (inFile_.size() != fileCount_)
        Changed();
}

void PathStore::LoadCopies()
{
    if (blocks_.empty() || copied_)
        return;
    // One contiguous area: large pages where the system has them, and a
    // single base for every copy.
    copied_ = std::make_unique_for_overwrite<char[]>(blocks_.size() * kBlockBytes);
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        char* to = copied_.get() + block * kBlockBytes;
        if (blocks_[block]) {
            std::memcpy(to, blocks_[block].get(),
                        block + 1 < blocks_.size() ? kBlockBytes : blockUsed_);
            blocks_[block].reset();
            continue;
        }
        const auto at = static_cast<off_t>(block * kBlockBytes);
        for (std::size_t done = 0; done < kBlockBytes;) {
            const ssize_t got =
                ::pread(setAside_, to + done, kBlockBytes - done, at + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw PathStoreError(std::string("the paths set aside could not be read again: ") +
                                     (got < 0 ? std::strerror(errno) : "the file is shorter"));
            done += static_cast<std::size_t>(got);
        }
    }
    blocks_.clear();
    if (setAside_ >= 0) {
        ::close(setAside_);
        setAside_ = -1;
    }
}

} // namespace sortiva
