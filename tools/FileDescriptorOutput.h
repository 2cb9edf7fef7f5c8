#pragma once

#include <streambuf>

namespace sortiva {

// An output stream buffer straight onto a file descriptor, without a buffer
// of its own (the front hands over large blocks). A write that fails leaves
// errno as write(2) set it, so the caller can say why ("No space left on
// device" for standard output on a full disk).
class FileDescriptorOutput : public std::streambuf {
public:
    explicit FileDescriptorOutput(int fd) : fd_(fd) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type c) override;

private:
    int fd_;
};

} // namespace sortiva
