#pragma once

#include <cstddef>
#include <string>

// Why a file cannot be written at path now, found by taking the steps of
// writing it anew: its folder must be a folder, made when missing; the file,
// when it exists, must open for writing; a new file of `size` bytes must be
// made, written and flushed beside it (it is removed again). Returns the
// first step that fails, with the system's reason, or an empty text when
// every step succeeds.
[[nodiscard]] std::string WhyNotWritable(const std::string& path, std::size_t size);
