#pragma once
// Whole-file UTF-16 texts (the credits): the little-endian byte-order mark FF FE, then
// little-endian code units taken as they stand (line breaks and unpaired surrogates included).
#include <cstddef>
#include <cstdint>
#include <string>

// The file's bytes decoded: empty without the byte-order mark; a trailing odd byte is dropped.
std::u16string DecodeUtf16Text(const uint8_t* data, size_t size);
// Reads and decodes a file (a Windows-style path). Empty when it is missing, cannot be read,
// lacks the mark or is larger than kMaxUtf16TextFileBytes.
std::u16string ReadUtf16TextFile(const std::string& path);

inline constexpr size_t kMaxUtf16TextFileBytes = 16u << 20;
