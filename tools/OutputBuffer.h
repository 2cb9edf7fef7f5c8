#pragma once

#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace sortiva {

// Collects the front's output and hands it to the stream in blocks of 1 MiB,
// so that a result is written as it is produced, never built whole.
// Remembers the first failure of the stream; text after it is dropped.
class OutputBuffer {
public:
    explicit OutputBuffer(std::ostream& out);

    // Room for `bytes` more bytes: write at most that many at the pointer
    // returned, then pass the end of what was written to Commit.
    [[nodiscard]] char* Room(std::size_t bytes)
    {
        if (capacity_ - used_ < bytes)
            MakeRoom(bytes);
        return data_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }

    void Append(std::string_view text)
    {
        char* to = Room(text.size());
        std::memcpy(to, text.data(), text.size());
        Commit(to + text.size());
    }

    // Writes everything and flushes the stream. False when anything failed;
    // Error() then holds the errno the failed write left (0 if none).
    bool Flush();

    [[nodiscard]] bool Failed() const { return failed_; }
    [[nodiscard]] int Error() const { return error_; }

private:
    void Write();
    void MakeRoom(std::size_t bytes);

    std::ostream& out_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace sortiva
