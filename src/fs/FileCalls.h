#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace sortiva {

// The system calls through which a file transfer moves data, renames and
// picks temporary names, gathered so that a test can fail the n-th of them
// as a full disk (ENOSPC), a failing device (EIO) or a second file system
// (EXDEV) would. Each behaves as the system call of its name.
class FileCalls {
public:
    virtual ~FileCalls() = default;

    // copy_file_range(in, nullptr, out, nullptr, size, 0).
    virtual ssize_t CopyRange(int in, int out, std::size_t size);
    // sendfile(out, in, nullptr, size): from file to file across file
    // systems, the data never leaves the kernel.
    virtual ssize_t SendFile(int out, int in, std::size_t size);
    virtual ssize_t Read(int fd, void* data, std::size_t size);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to);
    // A fresh unpredictable part for a temporary name (hex digits); callers
    // still create the name exclusively and try again on a clash.
    virtual std::string UniqueName();
};

} // namespace sortiva
