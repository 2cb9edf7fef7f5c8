#include "FileCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/sendfile.h>
#include <unistd.h>

namespace sortiva {

ssize_t FileCalls::CopyRange(int in, int out, std::size_t size)
{
    return copy_file_range(in, nullptr, out, nullptr, size, 0);
}

ssize_t FileCalls::SendFile(int out, int in, std::size_t size)
{
    return sendfile(out, in, nullptr, size);
}

ssize_t FileCalls::Read(int fd, void* data, std::size_t size)
{
    return ::read(fd, data, size);
}

ssize_t FileCalls::Write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int FileCalls::RenameAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    return ::renameat(fromFolder, from, toFolder, to);
}

std::string FileCalls::UniqueName()
{
    std::random_device random;
    const unsigned long long bits = (static_cast<unsigned long long>(random()) << 32) ^ random();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", bits);
    return text;
}

} // namespace sortiva
