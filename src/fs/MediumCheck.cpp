/*
 * Searches one item for what FAT and exFAT cannot hold and appends what it finds to the caller's
 * vector. CheckItemForFat judges the item itself and, if it is a folder, has it walked depth
 * first. Entry looks at each entry alone, while Folder also compares the names within one folder.
 * What cannot be examined or opened adds no finding.
 */
#include "MediumCheck.h"

#include "FatNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace sortiva {

// The problem is placed right after "the name", so it must be a phrase that carries on from there.
std::string FatNameWhat(const std::string& problem)
{
    return "the name " + problem + ", which FAT and exFAT cannot store";
}

namespace {

class FatCheck {
public:
    explicit FatCheck(std::vector<MediumFinding>& findings) : findings_(findings) {}

    // Checks one entry's name and kind; returns true when it is a folder to
    // walk into.
    bool Entry(const std::string& path, std::string_view name, mode_t mode)
    {
        const std::string problem = FatNameProblem(name);
        // The two tests are independent: a link with a bad name gives two findings.
        if (!problem.empty())
            findings_.push_back({path, FatNameWhat(problem)});
        if (S_ISLNK(mode))
            findings_.push_back({path, "is a symbolic link, which FAT and exFAT cannot hold"});
        return S_ISDIR(mode);
    }

    // One open handle per level of depth, as measuring walks.
    void Folder(const std::string& root)
    {
        struct Level {
            DIR* Dir;
            std::string Path;
            std::unordered_map<std::string, std::string> Names; // by FatNameKey
        };
        std::vector<Level> stack;
        const auto open = [&](int at, const char* name, std::string path) {
            // Opening relative to the parent's handle keeps the system's path limit out of deep
            // trees; the full path serves only for findings. O_NOFOLLOW refuses an entry that
            // became a link after it was examined.
            const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
            if (!dir) {
                // fdopendir takes over the descriptor only when it succeeds, so after a failure it
                // must be closed here.
                if (fd >= 0)
                    close(fd);
                return;
            }
            stack.push_back({dir, std::move(path), {}});
        };
        open(AT_FDCWD, root.c_str(), root);
        while (!stack.empty()) {
            Level& level = stack.back();
            const dirent* entry = readdir(level.Dir);
            if (!entry) {
                // closedir also closes the descriptor beneath. The parent's listing then goes on
                // where it stopped.
                closedir(level.Dir);
                stack.pop_back();
                continue;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string path = level.Path + "/";
            path += name;
            // emplace keeps the first name of a key, so three names sharing one key give two
            // findings, both naming the first. Names are noted before fstatat, so one that fails
            // there still counts for later ones.
            const auto [known, added] = level.Names.emplace(FatNameKey(name), name);
            if (!added)
                findings_.push_back(
                    {path, "differs only in case from '" + known->second +
                               "' beside it, which FAT and exFAT take for the same name"});
            const int at = dirfd(level.Dir);
            struct stat st;
            if (fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (Entry(path, name, st.st_mode))
                open(at, entry->d_name, std::move(path)); // invalidates `level`
        }
    }

private:
    std::vector<MediumFinding>& findings_;
};

} // namespace

void CheckItemForFat(const std::string& path, std::vector<MediumFinding>& findings)
{
    struct stat st;
    // lstat looks at the item itself, so a dropped link is reported as a link and its target is
    // not walked.
    if (lstat(path.c_str(), &st) != 0)
        return;
    FatCheck check(findings);
    if (check.Entry(path, LastPathComponent(path), st.st_mode))
        check.Folder(path);
}

} // namespace sortiva
