/*
 * Turns icon and cursor files into 32-bit pictures and hands icons to SDL. The decoding calls
 * share one path: the directory is checked, its entries are tried in file order, and the first
 * bitmap that decodes is returned. Colours and transparency are merged into one BGRA buffer, top
 * row first. LoadIconFile adds reading the file in front and copying into an SDL surface behind;
 * that surface is the icon handle, which SetWindowIcon uses and DestroyIcon frees.
 */
#include "platform/win32/Icon.h"

#include "platform/win32/ByteFields.h"
#include "platform/win32/Paths.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace platform
{
namespace
{
using bytes::Fail;
using bytes::U16;
using bytes::U32;

constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kBitmapHeaderBytes = 40;
// Limits both sides of a picture, so the output buffer stays at or below 256 * 256 * 4 = 262144
// bytes and the size products below cannot overflow.
constexpr uint32_t kMaxSide = 256;

// One bitmap image of `size` bytes at `data`; false when it is not a usable bitmap. Images of
// 1, 4 or 8 bits per pixel take their colours from the table behind the header.
bool DecodeBitmap(const uint8_t* data, size_t size, IconImage& image, std::string* error)
{
    // The fixed header fields are read next, so all 40 bytes must be there first.
    if (size < kBitmapHeaderBytes)
        return Fail(error, "image shorter than its header");
    const uint32_t headerBytes = U32(data);
    const int32_t width = static_cast<int32_t>(U32(data + 4));
    // The stored height counts the colour rows and the mask rows together: a picture 32 pixels
    // high says 64. That is why an odd value is refused and half of it is used below. Negative
    // heights are refused too.
    const int32_t doubleHeight = static_cast<int32_t>(U32(data + 8));
    const uint16_t bitCount = U16(data + 14);
    const uint32_t compression = U32(data + 16);
    const uint32_t coloursUsed = U32(data + 32);
    // The header may be longer than 40 bytes, and its stated length is what locates the colour
    // table. Keeping it within `size` also stops the subtraction in the colour table check from
    // wrapping.
    if (headerBytes < kBitmapHeaderBytes || headerBytes > size)
        return Fail(error, "bad image header size");
    if (width <= 0 || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        static_cast<uint32_t>(width) > kMaxSide ||
        static_cast<uint32_t>(doubleHeight / 2) > kMaxSide)
        return Fail(error, "bad image size");
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (compression != 0 || (bitCount != 24 && bitCount != 32 && !paletted))
        return Fail(error, "not a 1-, 4-, 8-, 24- or 32-bit bitmap");
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(doubleHeight / 2);
    size_t paletteEntries = 0;
    if (paletted)
    {
        const uint32_t full = 1u << bitCount;
        if (coloursUsed > full)
            return Fail(error, "colour table larger than the bit count allows");
        // A count of 0 stands for the full table, for example 16 entries at 4 bits per pixel.
        paletteEntries = coloursUsed ? coloursUsed : full;
    }
    const size_t paletteBytes = paletteEntries * 4;
    // Written as a subtraction from the checked size. Once it passes, pixelStart is at most
    // `size`, so `available` cannot wrap either.
    if (size - headerBytes < paletteBytes)
        return Fail(error, "colour table outside the image");
    const uint8_t* palette = data + headerBytes;
    const size_t pixelStart = headerBytes + paletteBytes;
    // Rows are padded to whole 32-bit units. A 24-bit row of 5 pixels has 120 bits, (120 + 31) /
    // 32 = 4 units, so 16 bytes. The mask row follows the same rule at one bit per pixel: 48
    // pixels take 8 bytes.
    const size_t colourRow = ((static_cast<size_t>(w) * bitCount + 31) / 32) * 4;
    const size_t maskRow = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const size_t colourBytes = colourRow * h;
    // Old files may leave the mask out of a 32-bit image; the others need it.
    const size_t available = size - pixelStart;
    // A mask that is only partly there counts as missing. Just a 32-bit image gets past the next
    // check without one, and if its alpha is all zero as well it is made fully opaque at the end.
    const bool hasMask = available >= colourBytes + maskRow * h;
    if (available < colourBytes || (bitCount != 32 && !hasMask))
        return Fail(error, "image data shorter than its size");
    const uint8_t* colour = data + pixelStart;
    // May point at the very end of the data when there is no mask, so it is read only under
    // hasMask.
    const uint8_t* mask = colour + colourBytes;

    image.width = w;
    image.height = h;
    image.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
    bool anyAlpha = false;
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* row = colour + (h - 1 - y) * colourRow; // rows are stored bottom up
        uint8_t* out = image.bgra.data() + static_cast<size_t>(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x)
        {
            if (paletted)
            {
                const size_t bit = static_cast<size_t>(x) * bitCount;
                // Pixels fill a byte from its high bits down. At 4 bits per pixel, pixel 2 starts
                // at bit 8 and gets shift 4, the high half of byte 1; pixel 3 starts at bit 12 and
                // gets shift 0, the low half.
                const uint32_t shift = 8 - bitCount - static_cast<uint32_t>(bit % 8);
                const uint32_t index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
                // A table may hold fewer colours than the bit count can address. An index past its
                // end keeps the zero fill, which is black. Only three bytes are copied, because
                // the fourth byte of an entry is not used as alpha.
                if (index < paletteEntries)
                    std::memcpy(out + x * 4, palette + index * 4, 3);
                out[x * 4 + 3] = 255;
                continue;
            }
            const uint8_t* px = row + static_cast<size_t>(x) * (bitCount / 8);
            out[x * 4 + 0] = px[0];
            out[x * 4 + 1] = px[1];
            out[x * 4 + 2] = px[2];
            out[x * 4 + 3] = bitCount == 32 ? px[3] : 255;
            // A 32-bit image whose alpha bytes are all zero is treated as having no alpha; taken
            // literally it would be invisible. Paletted and 24-bit images leave this false, so
            // their 255 is replaced by what the mask says.
            anyAlpha = anyAlpha || (bitCount == 32 && px[3] != 0);
        }
    }
    // Without alpha values the mask decides: a set bit is transparent.
    if (!anyAlpha && hasMask)
        for (uint32_t y = 0; y < h; ++y)
        {
            const uint8_t* row = mask + (h - 1 - y) * maskRow;
            for (uint32_t x = 0; x < w; ++x)
            {
                // The leftmost pixel is the highest bit: pixel 10 is read from byte 1 with shift
                // 5.
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                image.bgra[(static_cast<size_t>(y) * w + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    else if (!anyAlpha)
        for (size_t i = 3; i < image.bgra.size(); i += 4)
            image.bgra[i] = 255;
    return true;
}

// Tries the entries in order and stops at the first usable one, whatever its size or colour depth.
// `image` and the hot spot are written only on success, so a failed call leaves the caller's
// values alone. `type` is 1 for icons and 2 for cursors and must match the file.
bool DecodeIconDirectory(const uint8_t* data, size_t size, uint16_t type, IconImage& image,
                         uint32_t* hotSpotX, uint32_t* hotSpotY, std::string* error)
{
    if (size < kDirectoryBytes || U16(data) != 0 || U16(data + 2) != type)
        return Fail(error, type == 2 ? "not a cursor file" : "not an icon file");
    const uint32_t count = U16(data + 4);
    if (count == 0)
        return Fail(error, "no images");
    // Checked once here so that the loop can read any entry: 3 images need 6 + 3 * 16 = 54 bytes.
    if (kDirectoryBytes + static_cast<size_t>(count) * kEntryBytes > size)
        return Fail(error, "directory longer than the file");
    // Keeps the latest failure for the final message. Skipped compressed images do not change it,
    // so a file with nothing else reports this text.
    std::string reason = "no bitmap image";
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = data + kDirectoryBytes + static_cast<size_t>(i) * kEntryBytes;
        const uint32_t imageBytes = U32(entry + 8);
        const uint32_t offset = U32(entry + 12);
        // The offset is tested first, so the subtraction cannot wrap; adding the two 32-bit values
        // instead could.
        if (offset > size || imageBytes > size - offset)
        {
            reason = "image outside the file";
            continue;
        }
        if (imageBytes >= 8 && std::memcmp(data + offset, "\x89PNG", 4) == 0)
            continue; // compressed images are not read here
        IconImage candidate;
        std::string why;
        if (DecodeBitmap(data + offset, imageBytes, candidate, &why))
        {
            // A cursor's entry holds its hot spot where an icon's holds planes and bit count.
            const uint32_t x = type == 2 ? U16(entry + 4) : candidate.width / 2;
            const uint32_t y = type == 2 ? U16(entry + 6) : candidate.height / 2;
            // An entry with a bad hot spot is passed over and the next image is tried. The centre
            // used for icons is always inside, even for a side of 1, where it is 0.
            if (x >= candidate.width || y >= candidate.height)
            {
                reason = "hot spot outside the image";
                continue;
            }
            if (hotSpotX)
                *hotSpotX = x;
            if (hotSpotY)
                *hotSpotY = y;
            image = std::move(candidate);
            return true;
        }
        reason = why;
    }
    return Fail(error, reason.c_str());
}
} // namespace

bool DecodeIconFile(const std::vector<uint8_t>& bytes, IconImage& image, std::string* error)
{
    return DecodeIconDirectory(bytes.data(), bytes.size(), 1, image, nullptr, nullptr, error);
}

// Looks at the type field first to choose between the two directory kinds. Data too short for that
// look goes on as a cursor and is refused there.
bool DecodeCursorFile(const uint8_t* data, size_t size, IconImage& image, uint32_t& hotSpotX,
                      uint32_t& hotSpotY, std::string* error)
{
    // Animated cursors carry icons as frames; those are accepted with the centre as hot spot.
    if (size >= 4 && U16(data) == 0 && U16(data + 2) == 1)
        return DecodeIconDirectory(data, size, 1, image, &hotSpotX, &hotSpotY, error);
    return DecodeIconDirectory(data, size, 2, image, &hotSpotX, &hotSpotY, error);
}

bool ReadSmallFile(std::string_view path, std::vector<uint8_t>& bytes, size_t limit)
{
    FILE* file = OpenFile(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        // Tested before the append, so `bytes` never grows past `limit`; a file of exactly `limit`
        // bytes is accepted. When the limit is passed, `bytes` still holds the part read so far.
        if (bytes.size() + n > limit)
        {
            std::fclose(file);
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    return true;
}

// Reads at most 8 MiB. The surface returned belongs to the caller, who gives it back through
// DestroyIcon.
HICON LoadIconFile(std::string_view path)
{
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(path, bytes, 8u << 20))
        return nullptr;
    IconImage image;
    if (!DecodeIconFile(bytes, image))
        return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                       static_cast<int>(image.height), 32, SDL_PIXELFORMAT_BGRA32);
    if (!surface)
        return nullptr;
    // Copied row by row because SDL may pad the rows, making the pitch larger than width * 4.
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) +
                        static_cast<size_t>(y) * surface->pitch,
                    image.bgra.data() + static_cast<size_t>(y) * image.width * 4, image.width * 4);
    return surface;
}

void DestroyIcon(HICON icon)
{
    if (icon)
        SDL_FreeSurface(static_cast<SDL_Surface*>(icon));
}

// Both handles are untyped pointers cast back to SDL types here, so the icon must come from
// LoadIconFile and the window must be an SDL_Window.
bool SetWindowIcon(HWND window, HICON icon)
{
    if (!window || !icon)
        return false;
    SDL_SetWindowIcon(static_cast<SDL_Window*>(window), static_cast<SDL_Surface*>(icon));
    return true;
}
} // namespace platform
