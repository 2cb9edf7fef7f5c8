#pragma once

#include "FileCalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace sortiva::testing {

// The system's file calls with faults put in where a test asks: the n-th
// write (or read) fails as a full disk or a failing device would, or asks
// for a cancel; renames out of one folder fail as from another file system;
// temporary names come from a list. Calls move at most Piece bytes, so
// that a small file already takes several writes.
class FaultyFileCalls : public FileCalls {
public:
    enum class On { Write, Read };

    int FailAt = 0;        // the n-th call fails (1-based); 0: none
    On FailOn = On::Write; // which calls are counted
    int Error = ENOSPC;    // ECANCELED: the n-th call succeeds, and the build is cancelled
    std::size_t Piece = 4096;
    bool Plain = false;            // no kernel copy or sendfile: reads and writes only
    std::string Across;            // renames of what lies beneath this folder give EXDEV
    std::deque<std::string> Names; // handed out before random ones
    bool Hit = false;              // the fault happened
    bool CancelRequested = false;

    ssize_t CopyRange(int in, int out, std::size_t size) override
    {
        if (Plain) {
            errno = ENOSYS;
            return -1;
        }
        if (Fault(On::Write))
            return -1;
        return FileCalls::CopyRange(in, out, std::min(size, Piece));
    }
    ssize_t SendFile(int out, int in, std::size_t size) override
    {
        if (Plain) {
            errno = ENOSYS;
            return -1;
        }
        if (Fault(On::Write))
            return -1;
        return FileCalls::SendFile(out, in, std::min(size, Piece));
    }
    ssize_t Read(int fd, void* data, std::size_t size) override
    {
        if (Fault(On::Read))
            return -1;
        return FileCalls::Read(fd, data, std::min(size, Piece));
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        if (Fault(On::Write))
            return -1;
        return FileCalls::Write(fd, data, std::min(size, Piece));
    }
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) override
    {
        if (!Across.empty()) {
            const std::string path =
                fromFolder == AT_FDCWD ? from : FolderPath(fromFolder) + "/" + from;
            if (path.rfind(Across + "/", 0) == 0) {
                errno = EXDEV;
                return -1;
            }
        }
        return FileCalls::RenameAt(fromFolder, from, toFolder, to);
    }
    std::string UniqueName() override
    {
        if (Names.empty())
            return FileCalls::UniqueName();
        std::string name = Names.front();
        Names.pop_front();
        return name;
    }

    static std::string FolderPath(int fd)
    {
        char path[PATH_MAX];
        const ssize_t n =
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
        return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
    }

private:
    bool Fault(On kind)
    {
        int& count = kind == On::Write ? writes_ : reads_;
        if (FailAt == 0 || kind != FailOn || ++count != FailAt)
            return false;
        Hit = true;
        if (Error == ECANCELED) {
            CancelRequested = true;
            return false;
        }
        errno = Error;
        return true;
    }

    int writes_ = 0;
    int reads_ = 0;
};

} // namespace sortiva::testing
