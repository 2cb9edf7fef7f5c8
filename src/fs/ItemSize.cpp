#include "ItemSize.h"

#include "MeasureCrew.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sortiva {

namespace {

// The name a dropped item keeps where it is copied or grafted; "." and ".."
// say nothing of it, so they count as the longest name.
std::size_t ItemNameLength(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name == "/")
        return LongestName;
    return name.size();
}

// A place in the depth-first order of a walk by one thread: the positions
// of the entries from the item down, each counted from 1 in its folder's
// listing. Findings are put in this order, whichever thread made them, so
// that the first problem and the order of large files do not depend on the
// threads' timing.
using Place = std::vector<std::uint32_t>;
// After every entry of a folder: an error reading its listing.
constexpr std::uint32_t AfterEntries = UINT32_MAX;

Place Below(const Place& folder, std::uint32_t entry)
{
    Place place;
    place.reserve(folder.size() + 1);
    place = folder;
    place.push_back(entry);
    return place;
}

// Something the walk found that the result names: a problem, or a file too
// large for FAT32.
struct Finding {
    Place At;
    std::string Text;
    bool Large = false;
};

// A folder still to be read: open, or to be opened by its path when too
// many handles were open already.
struct Pending {
    int Fd = -1;
    std::string Path;
    Place At;
    dev_t Device = 0; // what the path must lead to, when opened by it
    ino_t Inode = 0;
};

// Handles kept open for folders waiting to be read: a quarter of what the
// process may open, so that the rest of the program, and the one folder
// each thread reads, always have room.
int HandleBudget()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 4, 1024));
}

// Opens a folder by its path, which may be longer than the system takes in
// one call: the path is then opened in pieces, each relative to the last.
int OpenFolderPath(const std::string& path)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int at = AT_FDCWD;
    std::size_t start = 0;
    while (path.size() - start >= PATH_MAX) {
        const std::size_t cut = path.rfind('/', start + PATH_MAX - 2);
        if (cut == std::string::npos || cut <= start) {
            if (at != AT_FDCWD)
                close(at);
            errno = ENAMETOOLONG;
            return -1;
        }
        const int next = openat(at, path.substr(start, cut - start).c_str(), flags);
        const int error = errno;
        if (at != AT_FDCWD)
            close(at);
        if (next < 0) {
            errno = error;
            return -1;
        }
        at = next;
        start = cut + 1;
    }
    const int fd = openat(at, path.c_str() + start, flags);
    const int error = errno;
    if (at != AT_FDCWD)
        close(at);
    errno = error;
    return fd;
}

// One measurement of one item. Folders are read whole and closed before
// the folders in them are read, by as many threads as the crew has, so
// that no handle stays open for a level of depth: a tree deeper than the
// process may open files measures in full. Folders waiting to be read keep
// a handle, opened from their parent's, until too many are open; the rest
// are opened by path and checked to be the folder the listing showed.
class Walk {
public:
    Walk(const Medium& medium, MeasureProgress* progress)
        : medium_(medium), progress_(progress), budget_(HandleBudget())
    {
    }

    // Counts the item itself, found by lstat; true when it is a folder.
    bool CountItem(const struct stat& st, const std::string& path)
    {
        Tally tally;
        const bool folder = Count(tally, st, path, nullptr, ItemNameLength(path), {}, 0);
        Merge(tally);
        return folder;
    }

    void Folder(const std::string& path, MeasureCrew& crew)
    {
        const int fd = OpenFolderPath(path);
        if (fd < 0) {
            Find({}, path + ": " + std::strerror(errno));
            return;
        }
        handles_ = 1;
        stack_.push_back({fd, path, {}, 0, 0});
        // The caller reads alone while the folders come one at a time (a
        // chain of single folders); the crew joins once there are more.
        Tally tally;
        while (stack_.size() == 1 && !stopped_) {
            Pending folder = std::move(stack_.back());
            stack_.pop_back();
            std::vector<Pending> inside;
            Read(folder, tally, inside);
            Stack(std::move(inside));
        }
        Merge(tally);
        if (stack_.size() > 1 && !stopped_)
            crew.Run([this] { Work(); });
        for (const Pending& left : stack_) // after a stop
            if (left.Fd >= 0)
                close(left.Fd);
        stack_.clear();
    }

    void Problem(const std::string& path, int error)
    {
        Find({}, path + ": " + std::strerror(error));
    }

    ItemMeasure Result()
    {
        std::sort(findings_.begin(), findings_.end(),
                  [](const Finding& a, const Finding& b) { return a.At < b.At; });
        for (Finding& finding : findings_) {
            if (finding.Large) {
                result_.LargeFiles.push_back(std::move(finding.Text));
            } else if (result_.Complete) {
                result_.Complete = false;
                result_.Problem = std::move(finding.Text);
            }
        }
        return std::move(result_);
    }

private:
    // What one thread has counted, added to the result when it is done.
    struct Tally {
        ByteCount Size = 0;
        ByteCount OnMedium = 0;
        std::uint64_t Files = 0;
        std::vector<Finding> Found;
        // Not yet shown to the progress: the figures since it was last called.
        ByteCount UnshownSize = 0;
        std::uint64_t UnshownFiles = 0;
        std::uint32_t Ticks = 0;
        std::vector<char> Listing;
    };

    void Add(Tally& tally, ByteCount room) { tally.OnMedium = SaturatingAdd(tally.OnMedium, room); }

    // Counts one entry found by fstatat, named name in folder parent (or
    // parent itself, whose name is nameLength bytes long, when name is
    // null), the entry-th of parent's listing; returns true when it is a
    // folder.
    bool Count(Tally& tally, const struct stat& st, const std::string& parent, const char* name,
               std::size_t nameLength, const Place& at, std::uint32_t entry)
    {
        if (S_ISDIR(st.st_mode)) {
            Add(tally, FolderOnMedium(medium_, nameLength));
            return true;
        }
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            const auto length = static_cast<ByteCount>(st.st_size);
            tally.Size = SaturatingAdd(tally.Size, length);
            tally.UnshownSize = SaturatingAdd(tally.UnshownSize, length);
            Add(tally, FileOnMedium(medium_, length, nameLength));
            ++tally.Files;
            ++tally.UnshownFiles;
            if (length >= LargeFileLength)
                tally.Found.push_back(
                    {name ? Below(at, entry) : at, name ? parent + "/" + name : parent, true});
        } else {
            // A device, pipe or socket: no data, but an entry where it is kept.
            Add(tally, EntryOnMedium(medium_, nameLength));
        }
        return false;
    }

    // Every 512 entries a thread reads, the progress sees the figures so
    // far; false from it stops every thread.
    bool Stopped(Tally& tally, const Pending& folder, std::uint32_t entry)
    {
        if (stopped_.load(std::memory_order_relaxed))
            return true;
        if (!progress_ || ++tally.Ticks % 512 != 0)
            return false;
        std::lock_guard lock(progressMutex_);
        shown_.Size = SaturatingAdd(shown_.Size, std::exchange(tally.UnshownSize, 0));
        shown_.Files += std::exchange(tally.UnshownFiles, 0);
        if (progress_->Continue(shown_, folder.Path))
            return false;
        tally.Found.push_back(
            {Below(folder.At, entry), folder.Path + ": " + std::strerror(ECANCELED)});
        stopped_ = true;
        return true;
    }

    // Reads one folder whole, counting its entries, and leaves the folders
    // in it in `inside`, in listing order; closes the folder.
    void Read(Pending& folder, Tally& tally, std::vector<Pending>& inside)
    {
        int fd = folder.Fd;
        if (fd >= 0) {
            handles_.fetch_sub(1, std::memory_order_relaxed);
        } else if ((fd = Reopen(folder, tally)) < 0) {
            return;
        }
        struct Inner {
            std::string Name;
            std::uint32_t Entry;
        };
        std::vector<Inner> folders;
        if (tally.Listing.empty())
            tally.Listing.resize(32768);
        std::uint32_t entry = 0;
        bool longName = false; // a long name made the folder keep one more unit
        bool stop = false;
        while (!stop) {
            const ssize_t got = getdents64(fd, tally.Listing.data(), tally.Listing.size());
            if (got <= 0) {
                if (got < 0)
                    tally.Found.push_back({Below(folder.At, AfterEntries),
                                           folder.Path + ": " + std::strerror(errno)});
                break;
            }
            for (ssize_t offset = 0; offset < got;) {
                const auto* record =
                    reinterpret_cast<const dirent64*>(tally.Listing.data() + offset);
                offset += record->d_reclen;
                const char* name = record->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                ++entry;
                if (Stopped(tally, folder, entry)) {
                    stop = true;
                    break;
                }
                const std::size_t nameLength = std::strlen(name);
                if (medium_.LongName != 0 && nameLength > medium_.LongName && !longName) {
                    longName = true;
                    Add(tally, medium_.AllocationUnit);
                }
                if (record->d_type == DT_DIR) {
                    Add(tally, FolderOnMedium(medium_, nameLength));
                    folders.push_back({name, entry});
                    continue;
                }
                struct stat st;
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    tally.Found.push_back({Below(folder.At, entry),
                                           folder.Path + "/" + name + ": " + std::strerror(errno)});
                    continue;
                }
                if (Count(tally, st, folder.Path, name, nameLength, folder.At, entry))
                    folders.push_back({name, entry});
            }
        }
        if (!stop)
            for (const Inner& inner : folders)
                inside.push_back(Open(fd, folder, inner.Name, inner.Entry, tally));
        close(fd);
        std::erase_if(inside, [](const Pending& p) { return p.Path.empty(); });
    }

    // A folder inside `parent`, opened from its handle while the budget
    // allows, else noted for opening by path. Empty when it cannot be read.
    Pending Open(int parentFd, const Pending& parent, const std::string& name, std::uint32_t entry,
                 Tally& tally)
    {
        Pending inner{-1, parent.Path + "/" + name, Below(parent.At, entry), 0, 0};
        if (handles_.fetch_add(1, std::memory_order_relaxed) < budget_) {
            inner.Fd =
                openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner.Fd >= 0)
                return inner;
            handles_.fetch_sub(1, std::memory_order_relaxed);
            if (errno != EMFILE && errno != ENFILE) {
                tally.Found.push_back({inner.At, inner.Path + ": " + std::strerror(errno)});
                return {};
            }
        } else {
            handles_.fetch_sub(1, std::memory_order_relaxed);
        }
        struct stat st;
        if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            tally.Found.push_back({inner.At, inner.Path + ": " + std::strerror(errno)});
            return {};
        }
        if (!S_ISDIR(st.st_mode)) { // replaced since it was listed
            tally.Found.push_back({inner.At, inner.Path + ": " + std::strerror(ENOTDIR)});
            return {};
        }
        inner.Device = st.st_dev;
        inner.Inode = st.st_ino;
        return inner;
    }

    // Opens a folder noted by path; -1 (and the problem noted) when it
    // cannot be, or when the path now leads elsewhere.
    int Reopen(const Pending& folder, Tally& tally)
    {
        const int fd = OpenFolderPath(folder.Path);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            tally.Found.push_back({folder.At, folder.Path + ": " + std::strerror(errno)});
            if (fd >= 0)
                close(fd);
            return -1;
        }
        if (st.st_dev != folder.Device || st.st_ino != folder.Inode) {
            tally.Found.push_back({folder.At, folder.Path + ": moved while it was measured"});
            close(fd);
            return -1;
        }
        return fd;
    }

    // Puts folders on the stack so that the first of them is read next.
    void Stack(std::vector<Pending> inside)
    {
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            stack_.push_back(std::move(*it));
    }

    // One thread's share: folders off the stack until none is left and no
    // thread is reading one that could hold more.
    void Work()
    {
        Tally tally;
        std::unique_lock lock(mutex_);
        for (;;) {
            idle_.wait(lock, [this] { return !stack_.empty() || busy_ == 0 || stopped_; });
            if (stack_.empty() || stopped_)
                break;
            Pending folder = std::move(stack_.back());
            stack_.pop_back();
            ++busy_;
            lock.unlock();
            std::vector<Pending> inside;
            Read(folder, tally, inside);
            lock.lock();
            --busy_;
            Stack(std::move(inside));
            idle_.notify_all();
        }
        idle_.notify_all();
        lock.unlock();
        Merge(tally);
    }

    void Merge(Tally& tally)
    {
        std::lock_guard lock(mutex_);
        result_.Size = SaturatingAdd(result_.Size, tally.Size);
        result_.OnMedium = SaturatingAdd(result_.OnMedium, tally.OnMedium);
        result_.Files += tally.Files;
        for (Finding& finding : tally.Found)
            findings_.push_back(std::move(finding));
        tally = {};
    }

    void Find(Place at, std::string text) { findings_.push_back({std::move(at), std::move(text)}); }

    const Medium& medium_;
    MeasureProgress* const progress_;
    const int budget_;

    std::mutex mutex_; // guards what follows, up to progressMutex_
    std::condition_variable idle_;
    std::vector<Pending> stack_;
    int busy_ = 0; // threads reading a folder
    ItemMeasure result_;
    std::vector<Finding> findings_;

    std::atomic<int> handles_{0}; // open handles of waiting folders
    std::atomic<bool> stopped_{false};
    std::mutex progressMutex_; // one call of the progress at a time
    ItemMeasure shown_;        // the figures the progress has seen
};

} // namespace

bool HoldsUnstorable(const ItemMeasure& measure, const Medium& medium)
{
    return medium.MaxFileLength != 0 && !measure.LargeFiles.empty();
}

ByteCount ListedItemOnMedium(const Medium& medium, const std::string& path, ByteCount length)
{
    return FileOnMedium(medium, length, ItemNameLength(path));
}

ItemMeasure ItemSize(const std::string& path, MeasureProgress* progress)
{
    return ItemSize(path, Medium{}, progress);
}

ItemMeasure ItemSize(const std::string& path, const Medium& medium, MeasureProgress* progress,
                     MeasureCrew* crew)
{
    Walk walk(medium, progress);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // Gone since the drop, or never there: listed with size 0.
        if (errno != ENOENT && errno != ENOTDIR)
            walk.Problem(path, errno);
        return walk.Result();
    }
    if (!walk.CountItem(st, path))
        return walk.Result();
    if (crew) {
        walk.Folder(path, *crew);
    } else {
        MeasureCrew own;
        walk.Folder(path, own);
    }
    ItemMeasure result = walk.Result();
    result.Folder = true;
    return result;
}

} // namespace sortiva
