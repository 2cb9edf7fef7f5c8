#include "OutputBuffer.h"

#include <cerrno>

namespace sortiva {

namespace {
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
} // namespace

OutputBuffer::OutputBuffer(std::ostream& out)
    : out_(out), data_(std::make_unique_for_overwrite<char[]>(kBlockBytes)), capacity_(kBlockBytes)
{
}

void OutputBuffer::Write()
{
    if (!failed_ && used_ > 0) {
        errno = 0;
        out_.write(data_.get(), static_cast<std::streamsize>(used_));
        if (!out_) {
            error_ = errno;
            failed_ = true;
        }
    }
    used_ = 0;
}

void OutputBuffer::MakeRoom(std::size_t bytes)
{
    Write();
    if (bytes > capacity_) { // one piece larger than a block
        data_ = std::make_unique_for_overwrite<char[]>(bytes);
        capacity_ = bytes;
    }
}

bool OutputBuffer::Flush()
{
    Write();
    if (!failed_) {
        errno = 0;
        out_.flush();
        if (!out_) {
            error_ = errno;
            failed_ = true;
        }
    }
    return !failed_;
}

} // namespace sortiva
