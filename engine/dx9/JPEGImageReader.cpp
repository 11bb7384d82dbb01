#include "engine/dx9/JPEGImageReader.h"

#include "engine/dx9/ImageFileBytes.h"
#include "engine/main/NiPixelData.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

using namespace ImageFileBytes;

namespace
{
// The most pixels an image may have, as for the other readers: a small damaged header cannot
// make us reserve gigabytes.
constexpr uint64_t kMaxPixels = uint64_t(4096) * 4096;
// Files larger than this are not read at all.
constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;
// A progressive file may hold any number of scans, each of which walks the whole image: a
// small file with thousands of them would take minutes.
constexpr int kMaxScans = 100;
} // namespace

// libjpeg's state for one read.
struct JPEGDecoder
{
    // libjpeg reports errors through a call that must not return: it jumps back to the decoder.
    struct QuietError
    {
        jpeg_error_mgr kManager;
        std::jmp_buf kJump;
    };

    jpeg_decompress_struct kInfo;
    QuietError kError;
    jpeg_progress_mgr kProgress;
    bool bCreated = false;
};

namespace
{
[[noreturn]] void Fail(j_common_ptr pkInfo)
{
    std::longjmp(reinterpret_cast<JPEGDecoder::QuietError*>(pkInfo->err)->kJump, 1);
}

// Warnings (a cut file, bad data that libjpeg would paint over in grey) end the read as well.
void Message(j_common_ptr pkInfo, int iLevel)
{
    if (iLevel < 0)
        Fail(pkInfo);
}

void Progress(j_common_ptr pkInfo)
{
    auto* pkDecompress = reinterpret_cast<j_decompress_ptr>(pkInfo);
    if (pkDecompress->input_scan_number > kMaxScans)
        Fail(pkInfo);
}

// Opens the bytes and reads the header; false when libjpeg gave up or the image is too large.
// Nothing in here or in DecodeRows has a destructor, so libjpeg's jump back is safe.
bool DecodeHeader(JPEGDecoder& kDecoder, const uint8_t* pucBytes, size_t uiSize)
{
    jpeg_decompress_struct& kInfo = kDecoder.kInfo;
    kInfo.err = jpeg_std_error(&kDecoder.kError.kManager);
    kDecoder.kError.kManager.error_exit = &Fail;
    kDecoder.kError.kManager.emit_message = &Message;
    if (setjmp(kDecoder.kError.kJump))
        return false;
    jpeg_create_decompress(&kInfo);
    kDecoder.bCreated = true;
    kDecoder.kProgress.progress_monitor = &Progress;
    kInfo.progress = &kDecoder.kProgress;
    jpeg_mem_src(&kInfo, pucBytes, static_cast<unsigned long>(uiSize));
    if (jpeg_read_header(&kInfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (kInfo.image_width == 0 || kInfo.image_height == 0 ||
        uint64_t(kInfo.image_width) * kInfo.image_height > kMaxPixels)
        return false;
    return true;
}

bool DecodeRows(JPEGDecoder& kDecoder, uint8_t* pucPixels, uint32_t uiStride, uint32_t uiHeight)
{
    jpeg_decompress_struct& kInfo = kDecoder.kInfo;
    if (setjmp(kDecoder.kError.kJump))
        return false;
    kInfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&kInfo);
    if (kInfo.output_width * 3u != uiStride || kInfo.output_height != uiHeight ||
        kInfo.output_components != 3)
        return false;
    while (kInfo.output_scanline < kInfo.output_height)
    {
        JSAMPROW pucRow = pucPixels + size_t(kInfo.output_scanline) * uiStride;
        if (jpeg_read_scanlines(&kInfo, &pucRow, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&kInfo);
    return true;
}

// The rest of the stream into the byte buffer (grown as needed), read in steps since streams
// need not know their length; false when it is too large or does not start like a JPEG.
bool ReadAll(BinaryStream& kFile, std::vector<uint8_t>& kBytes, size_t& ruiSize)
{
    constexpr uint32_t kStep = 64 * 1024;
    ruiSize = 0;
    for (;;)
    {
        if (kBytes.size() < ruiSize + kStep)
            kBytes.resize(ruiSize + kStep);
        const uint32_t uiGot = kFile.Read(kBytes.data() + ruiSize, kStep);
        ruiSize += uiGot;
        if (ruiSize > kMaxFileBytes)
            return false;
        if (uiGot < kStep)
            break;
    }
    // The start-of-image mark.
    return ruiSize >= 4 && kBytes[0] == 0xFF && kBytes[1] == 0xD8;
}

struct DecoderGuard
{
    JPEGDecoder& kDecoder;
    ~DecoderGuard()
    {
        if (kDecoder.bCreated)
            jpeg_destroy_decompress(&kDecoder.kInfo);
    }
};
} // namespace

bool JPEGImageReader::CanRead(const char* pcExtension) const
{
    return IsExtension(pcExtension, ".jpg") || IsExtension(pcExtension, ".jpeg");
}

bool JPEGImageReader::Open(BinaryStream& kFile, JPEGDecoder& kDecoder)
{
    size_t uiSize = 0;
    return ReadAll(kFile, m_kBytes, uiSize) && DecodeHeader(kDecoder, m_kBytes.data(), uiSize);
}

bool JPEGImageReader::ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                                 PixelFormatDesc& kFormat, bool& rbMipmapped)
{
    EngineLockGuard kGuard(m_kLock);
    JPEGDecoder kDecoder;
    DecoderGuard kDestroy{kDecoder};
    if (!Open(kFile, kDecoder))
        return false;
    ruiWidth = kDecoder.kInfo.image_width;
    ruiHeight = kDecoder.kInfo.image_height;
    kFormat = PixelFormatDesc::RGB24();
    rbMipmapped = false;
    return true;
}

NiPixelData* JPEGImageReader::ReadFile(BinaryStream& kFile, NiPixelData* pkReuse)
{
    EngineLockGuard kGuard(m_kLock);
    JPEGDecoder kDecoder;
    DecoderGuard kDestroy{kDecoder};
    if (!Open(kFile, kDecoder))
        return nullptr;
    const uint32_t uiWidth = kDecoder.kInfo.image_width;
    const uint32_t uiHeight = kDecoder.kInfo.image_height;
    const PixelFormatDesc& kFormat = PixelFormatDesc::RGB24();

    // Decoded into new pixels, so that a damaged file leaves the pixels to reuse as they were.
    std::unique_ptr<NiPixelData> spNew(NewPixelData(uiWidth, uiHeight, kFormat, 1));
    if (!spNew || !DecodeRows(kDecoder, spNew->GetPixels(0), uiWidth * 3u, uiHeight))
        return nullptr;
    if (pkReuse && pkReuse->GetWidth(0) == uiWidth && pkReuse->GetHeight(0) == uiHeight &&
        pkReuse->GetPixelFormat() == kFormat)
    {
        std::memcpy(pkReuse->GetPixels(0), spNew->GetPixels(0), spNew->GetSizeInBytes(0));
        return pkReuse;
    }
    return spNew.release();
}
