#pragma once

#include <string>
#include <string_view>

// Keeps the bytes of a damaged settings file beside it before the file is
// written anew, so that what the program could not read is never lost: as
// path + ".bak", or ".bak.2", ".bak.3" ... when that name is taken by other
// bytes. A copy that already holds the same bytes is used again, so a file
// read at every start is kept once; an existing file is never replaced.
// The copy is written under a temporary name and appears under its own name
// only when complete.
struct KeptCopy {
    std::string path;  // where the bytes are kept; empty when no copy could be kept
    bool made = false; // false when an existing copy already held them
    std::string error; // why no copy could be kept; empty on success
};

[[nodiscard]] KeptCopy KeepCopyBeside(const std::string& path, std::string_view bytes);
