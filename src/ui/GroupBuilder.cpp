#include "GroupBuilder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva {

bool FolderExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSeparator(const std::string& target)
{
    if (target.size() > 1 && target.back() == '/')
        return target.substr(0, target.size() - 1);
    return target;
}

std::string GroupFolder(const std::string& target, ItemIndex number)
{
    const std::string base = target == "/" ? std::string() : target;
    return base + "/Sortiva." + std::to_string(number);
}

namespace {

std::string BaseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "readme.txt" -> "readme (2).txt"; ".profile" and "folder" -> "name (2)".
std::string NumberedName(const std::string& name, int k)
{
    const auto dot = name.rfind('.');
    const std::string tag = " (" + std::to_string(k) + ")";
    if (dot == std::string::npos || dot == 0)
        return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

// The names in a folder but "." and ".."; false when it cannot be read.
bool ListNames(const std::string& folder, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    names.clear();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
            names.emplace_back(name);
    }
    closedir(dir);
    return true;
}

std::string Canonical(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result(real);
    free(real);
    return result;
}

bool Inside(const std::string& inner, const std::string& outer)
{
    return !outer.empty() && (inner == outer || (inner.size() > outer.size() &&
                                                 inner.compare(0, outer.size(), outer) == 0 &&
                                                 (outer == "/" || inner[outer.size()] == '/')));
}

class Builder {
public:
    Builder(BuildReport& report, BuildProgress* progress, ByteCount total)
        : report_(report), progress_(progress), total_(total)
    {
    }

    bool Cancelled() const { return report_.Cancelled; }

    void Problem(const std::string& path, const std::string& what)
    {
        report_.Problems.push_back({group_, path, what});
    }
    void Problem(const std::string& path, int error) { Problem(path, std::strerror(error)); }

    bool Tick(const std::string& item)
    {
        if (report_.Cancelled)
            return false;
        if (progress_ && !progress_->Continue(group_, item, done_, total_))
            report_.Cancelled = true;
        return !report_.Cancelled;
    }

    void BuildGroup(ItemIndex group, const std::string& folder, const std::vector<const TFileItem*>& members,
                    bool move)
    {
        group_ = group;
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            // The target is checked to exist; a parent can still vanish.
            if (!MakeParents(folder)) {
                Problem(folder, errno);
                return;
            }
        }
        if (!FolderExists(folder)) {
            Problem(folder, "is not a folder");
            return;
        }
        report_.Folders.push_back(folder);
        const std::string realFolder = Canonical(folder);
        std::set<std::string> written;
        for (std::size_t m = 0; m < members.size(); ++m) {
            const TFileItem* item = members[m];
            if (!Tick(item->Path)) {
                for (; m < members.size(); ++m)
                    Problem(members[m]->Path, "not built: the build was cancelled");
                return;
            }
            std::string name = BaseName(item->Path);
            for (int k = 2; written.count(name); ++k)
                name = NumberedName(BaseName(item->Path), k);
            if (name != BaseName(item->Path))
                report_.Renamed.emplace_back(item->Path, name);
            written.insert(name);
            const std::string destination = folder + "/" + name;

            struct stat source;
            if (lstat(item->Path.c_str(), &source) != 0) {
                Problem(item->Path, errno);
                continue;
            }
            if (S_ISDIR(source.st_mode) && Inside(realFolder, Canonical(item->Path))) {
                Problem(item->Path, "the group folder lies inside it: it cannot go into itself");
                continue;
            }
            struct stat existing;
            if (lstat(destination.c_str(), &existing) == 0 && existing.st_dev == source.st_dev &&
                existing.st_ino == source.st_ino) {
                Problem(item->Path, "is already in its group folder");
                continue;
            }
            if (move)
                Move(item->Path, destination, item->Size);
            else
                Copy(item->Path, destination);
            done_ = std::max(done_, doneBefore_ + item->Size);
            doneBefore_ = done_;
        }
    }

private:
    static bool MakeParents(const std::string& folder)
    {
        for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
             slash = folder.find('/', slash + 1)) {
            const std::string part = folder.substr(0, slash);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
        return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
    }

    // Copies one file's data; the kernel does the work where it can.
    bool CopyData(int in, int out, const std::string& path)
    {
        for (;;) {
            const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) {
                done_ += static_cast<ByteCount>(n);
                continue;
            }
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                Problem(path, errno);
                return false;
            }
            break; // not supported here: plain reads and writes
        }
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = read(in, buffer.data(), buffer.size());
            if (n == 0)
                return true;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Problem(path, errno);
                return false;
            }
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    Problem(path, errno);
                    return false;
                }
                written += w;
            }
            done_ += static_cast<ByteCount>(n);
        }
    }

    // Copies a file, link or folder to `to`, replacing files of the same
    // name; reports every failure and goes on. True when all was copied.
    bool Copy(const std::string& from, const std::string& to)
    {
        if (report_.Cancelled)
            return false;
        struct stat st;
        if (lstat(from.c_str(), &st) != 0) {
            Problem(from, errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (mkdir(to.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST) {
                Problem(to, errno);
                return false;
            }
            std::vector<std::string> names;
            if (!ListNames(from, names)) {
                Problem(from, errno);
                return false;
            }
            bool all = true;
            for (const std::string& name : names) {
                if (!Tick(from + "/" + name))
                    return false;
                all = Copy(from + "/" + name, to + "/" + name) && all;
            }
            return all;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
            const ssize_t n = readlink(from.c_str(), target.data(), target.size());
            if (n < 0) {
                Problem(from, errno);
                return false;
            }
            target.resize(static_cast<std::size_t>(n));
            unlink(to.c_str()); // replace what an earlier build left
            if (symlink(target.c_str(), to.c_str()) != 0) {
                Problem(to, errno);
                return false;
            }
            done_ += static_cast<ByteCount>(st.st_size);
            return true;
        }
        if (!S_ISREG(st.st_mode)) {
            Problem(from, "is a special file (device, pipe or socket) and was not copied");
            return false;
        }
        const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            Problem(from, errno);
            return false;
        }
        struct stat there;
        if (lstat(to.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            // A folder or link of that name from an earlier build: not ours to empty.
            close(in);
            Problem(to, "exists and is not a file");
            return false;
        }
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
        if (out < 0) {
            Problem(to, errno);
            close(in);
            return false;
        }
        bool ok = CopyData(in, out, from);
        close(in);
        if (close(out) != 0 && ok) {
            Problem(to, errno);
            ok = false;
        }
        return ok;
    }

    // Removes what a failed or finished copy leaves: never follows links.
    bool RemoveTree(const std::string& path)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> names;
            if (!ListNames(path, names))
                return false;
            bool all = true;
            for (const std::string& name : names)
                all = RemoveTree(path + "/" + name) && all;
            return rmdir(path.c_str()) == 0 && all;
        }
        return unlink(path.c_str()) == 0;
    }

    void Move(const std::string& from, const std::string& to, ByteCount size)
    {
        if (rename(from.c_str(), to.c_str()) == 0) {
            done_ += size;
            return;
        }
        if (errno == EEXIST || errno == ENOTEMPTY) {
            // A folder of that name from an earlier build: move into it piece by piece.
            MergeMove(from, to);
            return;
        }
        if (errno != EXDEV) {
            Problem(from, errno);
            return;
        }
        // Another file system: copy all, and only then remove the source.
        const std::string partial = to + ".sortiva-partial";
        RemoveTree(partial);
        const std::size_t problemsBefore = report_.Problems.size();
        const bool copied = Copy(from, partial);
        if (!copied || report_.Cancelled) {
            RemoveTree(partial);
            if (report_.Problems.size() == problemsBefore)
                Problem(from, "not moved: the copy did not complete; the source is untouched");
            return;
        }
        struct stat there;
        if (lstat(to.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
            Problem(to, "exists from an earlier build; the item was not moved");
            RemoveTree(partial);
            return;
        }
        if (rename(partial.c_str(), to.c_str()) != 0) {
            Problem(to, errno);
            RemoveTree(partial);
            return;
        }
        if (!RemoveTree(from))
            Problem(from, "copied to its group folder, but the source could not be removed in full");
    }

    void MergeMove(const std::string& from, const std::string& to)
    {
        struct stat st;
        if (lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            Problem(to, "exists from an earlier build and is not a folder");
            return;
        }
        std::vector<std::string> names;
        if (!ListNames(from, names)) {
            Problem(from, errno);
            return;
        }
        for (const std::string& name : names) {
            if (!Tick(from + "/" + name))
                return;
            Move(from + "/" + name, to + "/" + name, 0);
        }
        rmdir(from.c_str()); // empty now, unless something stayed behind
    }

    BuildReport& report_;
    BuildProgress* progress_;
    ByteCount total_;
    ByteCount done_ = 0;
    ByteCount doneBefore_ = 0;
    ItemIndex group_ = 0;
};

} // namespace

BuildReport BuildGroups(const ItemTable& items, const BuildRequest& request, BuildProgress* progress)
{
    BuildReport report;
    std::vector<std::vector<const TFileItem*>> members(request.NodeCount);
    ByteCount total = 0;
    for (const TFileItem& item : items) {
        if (item.Removed || item.Group == 0 || item.Group >= request.NodeCount ||
            item.Group == request.NotGroupedNumber)
            continue;
        members[item.Group].push_back(&item);
        total += item.Size;
    }
    const std::string target = WithoutTrailingSeparator(request.Target);
    Builder builder(report, progress, total);
    for (ItemIndex n = 1; n < request.NodeCount; ++n) {
        if (n == request.NotGroupedNumber)
            continue;
        if (builder.Cancelled()) {
            for (const TFileItem* item : members[n])
                report.Problems.push_back({n, item->Path, "not built: the build was cancelled"});
            continue;
        }
        builder.BuildGroup(n, GroupFolder(target, n), members[n], request.Move);
    }
    return report;
}

} // namespace sortiva
