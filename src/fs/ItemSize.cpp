#include "ItemSize.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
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

class Walk {
public:
    Walk(ItemMeasure& result, const Medium& medium, MeasureProgress* progress)
        : result_(result), medium_(medium), progress_(progress)
    {
    }

    void Problem(const std::string& path, int error)
    {
        if (result_.Complete)
            result_.Problem = path + ": " + std::strerror(error);
        result_.Complete = false;
    }

    // Counts one entry found by fstatat, named name in folder parent (or
    // parent itself, whose name is nameLength bytes long, when name is
    // null); returns true when it is a folder.
    bool Count(const struct stat& st, const std::string& parent, const char* name,
               std::size_t nameLength)
    {
        if (S_ISDIR(st.st_mode)) {
            CountFolder(nameLength);
            return true;
        }
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            const auto length = static_cast<ByteCount>(st.st_size);
            result_.Size = SaturatingAdd(result_.Size, length);
            Add(FileOnMedium(medium_, length, nameLength));
            ++result_.Files;
            if (length >= LargeFileLength)
                result_.LargeFiles.push_back(name ? parent + "/" + name : parent);
        } else {
            // A device, pipe or socket: no data, but an entry where it is kept.
            Add(EntryOnMedium(medium_, nameLength));
        }
        return false;
    }

    void CountFolder(std::size_t nameLength) { Add(FolderOnMedium(medium_, nameLength)); }
    void Add(ByteCount room) { result_.OnMedium = SaturatingAdd(result_.OnMedium, room); }

    bool Stopped(const std::string& folder)
    {
        if (!progress_ || ++ticks_ % 512 != 0)
            return false;
        if (progress_->Continue(result_, folder))
            return false;
        Problem(folder, ECANCELED);
        return true;
    }

    // Folders are walked with one open handle per level and names read
    // relative to it, so no path is built per file and memory stays flat.
    void Folder(const std::string& root)
    {
        struct Level {
            DIR* Dir;
            std::string Path;
            bool LongName = false; // a long name made the folder keep one more unit
        };
        std::vector<Level> stack;
        const auto open = [&](int at, const char* name, std::string path) {
            const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
            if (!dir) {
                Problem(path, errno);
                if (fd >= 0)
                    close(fd);
                return;
            }
            stack.push_back({dir, std::move(path), false});
        };
        open(AT_FDCWD, root.c_str(), root);
        while (!stack.empty()) {
            Level& level = stack.back();
            errno = 0;
            const dirent* entry = readdir(level.Dir);
            if (!entry) {
                if (errno != 0)
                    Problem(level.Path, errno);
                closedir(level.Dir);
                stack.pop_back();
                continue;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (Stopped(level.Path)) {
                for (Level& l : stack)
                    closedir(l.Dir);
                return;
            }
            const int at = dirfd(level.Dir);
            const std::size_t nameLength = std::strlen(name);
            if (medium_.LongName != 0 && nameLength > medium_.LongName && !level.LongName) {
                level.LongName = true;
                Add(medium_.AllocationUnit);
            }
            if (entry->d_type == DT_DIR) {
                CountFolder(nameLength);
                open(at, name, level.Path + "/" + name);
                continue;
            }
            struct stat st;
            if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                Problem(level.Path + "/" + name, errno);
                continue;
            }
            if (Count(st, level.Path, name, nameLength))
                open(at, name, level.Path + "/" + name);
        }
    }

private:
    ItemMeasure& result_;
    const Medium& medium_;
    MeasureProgress* progress_;
    std::uint64_t ticks_ = 0;
};

} // namespace

ByteCount ListedItemOnMedium(const Medium& medium, const std::string& path, ByteCount length)
{
    return FileOnMedium(medium, length, ItemNameLength(path));
}

ItemMeasure ItemSize(const std::string& path, MeasureProgress* progress)
{
    return ItemSize(path, Medium{}, progress);
}

ItemMeasure ItemSize(const std::string& path, const Medium& medium, MeasureProgress* progress)
{
    ItemMeasure result;
    Walk walk(result, medium, progress);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // Gone since the drop, or never there: listed with size 0.
        if (errno != ENOENT && errno != ENOTDIR)
            walk.Problem(path, errno);
        return result;
    }
    if (walk.Count(st, path, nullptr, ItemNameLength(path))) {
        result.Folder = true;
        walk.Folder(path);
    }
    return result;
}

} // namespace sortiva
