#include "ListRecord.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace sortiva {

namespace {

// What identifies one file as the one that was written.
struct Identity {
    std::uint64_t Device = 0, Inode = 0, Length = 0, Seconds = 0, Nanoseconds = 0;
    auto operator<=>(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& state)
{
    return {static_cast<std::uint64_t>(state.st_dev), static_cast<std::uint64_t>(state.st_ino),
            static_cast<std::uint64_t>(state.st_size),
            static_cast<std::uint64_t>(state.st_mtim.tv_sec),
            static_cast<std::uint64_t>(state.st_mtim.tv_nsec)};
}

std::string_view BaseOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One line: name TAB device TAB inode TAB length TAB seconds TAB nanoseconds.
// List names are the program's own ("Sortiva.N.list"): no tab, no line end.
bool ReadLine(std::string_view line, std::string& name, Identity& id)
{
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos)
        return false;
    name.assign(line.substr(0, tab));
    const char* at = line.data() + tab;
    const char* end = line.data() + line.size();
    for (std::uint64_t* field : {&id.Device, &id.Inode, &id.Length, &id.Seconds, &id.Nanoseconds}) {
        if (at == end || *at != '\t')
            return false;
        const auto [stop, ec] = std::from_chars(at + 1, end, *field);
        if (ec != std::errc())
            return false;
        at = stop;
    }
    return at == end;
}

std::set<std::pair<std::string, Identity>> ReadRecord(int dir)
{
    std::set<std::pair<std::string, Identity>> record;
    const int fd = ::openat(dir, kListRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return record;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > (std::size_t{64} << 20))
            break; // no record of the program's is this long
    }
    ::close(fd);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        const std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        std::string name;
        Identity id;
        if (ReadLine(line, name, id))
            record.emplace(std::move(name), id);
    }
    return record;
}

} // namespace

EarlierLists SortEarlierLists(const std::string& folder, const std::vector<std::string>& stale)
{
    EarlierLists sorted;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::set<std::pair<std::string, Identity>> record;
    if (dir >= 0)
        record = ReadRecord(dir);
    for (const std::string& path : stale) {
        const std::string name(BaseOf(path));
        struct stat state = {};
        const bool ours = dir >= 0 &&
                          ::fstatat(dir, name.c_str(), &state, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(state.st_mode) && record.count({name, IdentityOf(state)}) > 0;
        (ours ? sorted.Ours : sorted.Foreign).push_back(path);
    }
    if (dir >= 0)
        ::close(dir);
    return sorted;
}

std::vector<std::string> RemoveLists(const std::vector<std::string>& paths)
{
    std::vector<std::string> problems;
    for (const std::string& path : paths) {
        // unlink removes a link itself, never what it points to.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            problems.push_back(path + ": cannot remove it: " + std::strerror(errno));
    }
    return problems;
}

bool RecordLists(const std::string& folder, const std::vector<std::string>& written,
                 std::string& why)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::string text;
    // Every list is written in `folder`: its last component names it there.
    for (const std::string& path : written) {
        const std::string name(BaseOf(path));
        struct stat state = {};
        if (::fstatat(dir, name.c_str(), &state, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(state.st_mode))
            continue;
        const Identity id = IdentityOf(state);
        text += name;
        for (const std::uint64_t field :
             {id.Device, id.Inode, id.Length, id.Seconds, id.Nanoseconds})
            text += '\t' + std::to_string(field);
        text += '\n';
    }
    const std::string temporary = std::string(kListRecordName) + "." + std::to_string(::getpid());
    const int fd = ::openat(dir, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool done = fd >= 0;
    if (done) {
        for (std::size_t at = 0; done && at < text.size();) {
            const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
            if (put < 0 && errno == EINTR)
                continue;
            done = put > 0;
            at += done ? static_cast<std::size_t>(put) : 0;
        }
        if (::close(fd) != 0)
            done = false;
        if (done && ::renameat(dir, temporary.c_str(), dir, kListRecordName) != 0)
            done = false;
        if (!done) {
            why = std::strerror(errno);
            ::unlinkat(dir, temporary.c_str(), 0);
        }
    } else {
        why = std::strerror(errno);
    }
    ::close(dir);
    return done;
}

} // namespace sortiva
