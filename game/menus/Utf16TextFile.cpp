/*
 * Reads a file in blocks up to a size limit, then decodes the collected bytes in one pass.
 */
#include "game/menus/Utf16TextFile.h"

#include "platform/win32/Paths.h"

#include <cstdio>
#include <vector>

std::u16string DecodeUtf16Text(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xFE)
        return {};
    std::u16string text;
    text.reserve((size - 2) / 2);
    // Starts behind the mark and needs a full pair: FF FE 41 00 42 gives "A".
    for (size_t i = 2; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return text;
}

std::u16string ReadUtf16TextFile(const std::string& path)
{
    std::FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return {};
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    bool fits = true;
    for (;;)
    {
        const size_t read = std::fread(block, 1, sizeof(block), file);
        if (read == 0)
            break;
        if (bytes.size() + read > kMaxUtf16TextFileBytes)
        {
            fits = false;
            break;
        }
        bytes.insert(bytes.end(), block, block + read);
    }
    // A read of 0 bytes means end or error; only the stream tells which, so ask before closing it.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!fits || failed)
        return {};
    return DecodeUtf16Text(bytes.data(), bytes.size());
}
