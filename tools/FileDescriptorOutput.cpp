#include "FileDescriptorOutput.h"

#include <cerrno>
#include <unistd.h>

namespace sortiva {

std::streamsize FileDescriptorOutput::xsputn(const char* text, std::streamsize count)
{
    std::streamsize done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(fd_, text + done, static_cast<std::size_t>(count - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += wrote;
    }
    return done;
}

FileDescriptorOutput::int_type FileDescriptorOutput::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

} // namespace sortiva
