#include "WriteProbe.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string Reason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

std::string WhyNotWritable(const std::string& path, std::size_t size)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // The nearest folder on the way that exists must be a folder.
    for (fs::path up = folder; !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return up.string() + " is not a folder";
            break;
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return up.string() + " cannot be reached: " + Reason(errno);
        if (up == up.parent_path())
            break;
    }
    if (!fs::create_directories(folder, ec) && ec)
        return "the folder " + folder.string() + " could not be made: " + ec.message();

    if (::access(path.c_str(), F_OK) == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return "the file cannot be opened for writing: " + Reason(errno);
        ::close(fd);
    }

    std::string probe = path + ".XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return "no file can be made in " + folder.string() + ": " + Reason(errno);
    int error = 0;
    const std::string filler(size, ' ');
    for (std::size_t done = 0; done < filler.size() && error == 0;) {
        const ssize_t n = ::write(fd, filler.data() + done, filler.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(probe.c_str());
    return error == 0 ? std::string() : Reason(error);
}
