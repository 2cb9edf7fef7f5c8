#include "SettingsFileCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::string Reason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

enum class Held { Same, Other, Nothing };

// What the file at name holds: these bytes, others, or nothing at all.
// A link at that name is not followed, and like a file that cannot be
// read, it counts as taken.
Held Holds(const std::string& name, std::string_view bytes)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Held::Nothing : Held::Other;
    std::string held;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || held.size() > bytes.size())
            break;
        held.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return n == 0 && held == bytes ? Held::Same : Held::Other;
}

// Gives the complete temporary file its final name unless that name exists.
// Returns 0 or the error; EEXIST when the name is taken.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a hard link is exclusive too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

KeptCopy KeepCopyBeside(const std::string& path, std::string_view bytes)
{
    constexpr int tries = 100;
    for (int k = 1; k <= tries; ++k) {
        std::string name = path + ".bak";
        if (k > 1)
            name.append(".").append(std::to_string(k));
        const Held held = Holds(name, bytes);
        if (held == Held::Same)
            return {name, false, {}};
        if (held != Held::Nothing)
            continue;
        std::string temporary = path + ".bak.XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return {{}, false, "no copy could be made beside it: " + Reason(errno)};
        int error = 0;
        if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
            error = errno != 0 ? errno : EIO;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0)
            error = RenameNoReplace(temporary, name);
        if (error != 0)
            ::unlink(temporary.c_str());
        if (error == EEXIST)
            continue; // taken in the meantime: look at it again under the next name
        if (error != 0)
            return {{}, false, "the copy " + name + " could not be written: " + Reason(error)};
        return {name, true, {}};
    }
    return {{},
            false,
            "the names " + path + ".bak to .bak." + std::to_string(tries) + " are all taken"};
}
