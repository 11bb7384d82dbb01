/*
 * Copies, splits and converts texts into sized buffers, and moves 4-byte values, texts and blocks
 * through a BinaryStream. The path queries share SplitPath, which cuts a path into local pieces
 * before the wanted ones go to the caller's buffer. Stream transfers end in WriteExactly and
 * ReadExactly, which turn a short transfer into false, while PackUInt32 and UnpackUInt32 fix the
 * byte order of single values and arrays. Nothing in the stream marks a value's type, so a reader
 * has to repeat the writer's sequence of calls. The trace flag is the one piece of shared state.
 */
#include "engine/dx9/NiD3DUtility.h"

#include "engine/system/BinaryStream.h"
#include "engine/system/PathParts.h"
#include "platform/win32/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kDriveLength = 3;
constexpr uint32_t kPieceLength = 256;

bool g_bDebugTrace = true;

// Keeps at most uiSize - 1 characters and ends them with a terminator: with a size of 256, a
// 300-character directory keeps its first 255. A null destination means the caller does not want
// that piece.
void CopyPiece(char* pcDest, const std::string& kPiece, uint32_t uiSize)
{
    if (!pcDest)
        return;
    const size_t n = std::min<size_t>(kPiece.size(), uiSize - 1);
    std::memcpy(pcDest, kPiece.data(), n);
    pcDest[n] = 0;
}

// Little-endian 4-byte values, whatever the processor.
void PackUInt32(uint32_t uiValue, uint8_t* pucBytes)
{
    for (int i = 0; i < 4; ++i)
        pucBytes[i] = static_cast<uint8_t>(uiValue >> (8 * i));
}

// Each byte is widened before its shift; as a plain int, a byte of 0x80 or more shifted by 24
// would run into the sign bit. The bytes 78 56 34 12 give 0x12345678.
uint32_t UnpackUInt32(const uint8_t* pucBytes)
{
    return uint32_t(pucBytes[0]) | (uint32_t(pucBytes[1]) << 8) | (uint32_t(pucBytes[2]) << 16) |
           (uint32_t(pucBytes[3]) << 24);
}

// Copying with memcpy keeps the exact bit pattern and avoids reading a float through an integer
// pointer, which the language does not allow.
uint32_t FloatBits(float f)
{
    uint32_t ui;
    std::memcpy(&ui, &f, 4);
    return ui;
}

bool WriteExactly(BinaryStream& kStream, const void* pvData, uint32_t uiBytes)
{
    return kStream.Write(pvData, uiBytes) == uiBytes;
}

bool ReadExactly(BinaryStream& kStream, void* pvData, uint32_t uiBytes)
{
    return kStream.Read(pvData, uiBytes) == uiBytes;
}

// Sends any 4-byte type as bits, so integer and float arrays share one layout. 600 values go out
// in chunks of 256, 256 and 88, that is 1024, 1024 and 352 bytes. No count is written, so the
// reader must know it from elsewhere.
template <class T> bool WriteArray(BinaryStream& kStream, const T* pValues, uint32_t uiCount)
{
    static_assert(sizeof(T) == 4);
    if (uiCount == 0)
        return true;
    if (!pValues)
        return false;
    // In chunks, so that a huge count needs no huge buffer.
    uint8_t aucChunk[4 * 256];
    for (uint32_t uiDone = 0; uiDone < uiCount;)
    {
        const uint32_t n = std::min<uint32_t>(uiCount - uiDone, 256);
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t uiBits;
            std::memcpy(&uiBits, &pValues[uiDone + i], 4);
            PackUInt32(uiBits, aucChunk + 4 * i);
        }
        if (!WriteExactly(kStream, aucChunk, 4 * n))
            return false;
        uiDone += n;
    }
    return true;
}

template <class T> bool ReadArray(BinaryStream& kStream, T* pValues, uint32_t uiCount)
{
    static_assert(sizeof(T) == 4);
    if (uiCount == 0)
        return true;
    if (!pValues)
        return false;
    uint8_t aucChunk[4 * 256];
    for (uint32_t uiDone = 0; uiDone < uiCount;)
    {
        const uint32_t n = std::min<uint32_t>(uiCount - uiDone, 256);
        // On a short chunk the values of earlier chunks are already in pValues, while none of this
        // one are stored.
        if (!ReadExactly(kStream, aucChunk, 4 * n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t uiBits = UnpackUInt32(aucChunk + 4 * i);
            std::memcpy(&pValues[uiDone + i], &uiBits, 4);
        }
        uiDone += n;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Texts and paths

void SetOwnedString(char** ppcOwned, const char* pcNew)
{
    if (!ppcOwned)
        return;
    if (!pcNew || !*pcNew)
    {
        delete[] * ppcOwned;
        *ppcOwned = nullptr;
        return;
    }
    const size_t uiNew = std::strlen(pcNew);
    // The buffer's size is not recorded, so the length of the text in it serves as a lower bound.
    // After "abcdef" is replaced by "abc", a later "abcd" gets a new buffer.
    if (!*ppcOwned || uiNew >= std::strlen(*ppcOwned))
    {
        delete[] * ppcOwned;
        *ppcOwned = new char[uiNew + 1];
    }
    std::memcpy(*ppcOwned, pcNew, uiNew + 1);
}

bool SplitPath(const char* pcPath, char* pcDrive, char* pcDir, char* pcFileName, char* pcExt)
{
    PathParts kParts;
    kParts.Split(pcPath ? pcPath : "");
    CopyPiece(pcDrive, kParts.drive, kDriveLength);
    CopyPiece(pcDir, kParts.directory, kPieceLength);
    CopyPiece(pcFileName, kParts.fileName, kPieceLength);
    CopyPiece(pcExt, kParts.extension, kPieceLength);
    return true;
}

bool GetPathDirectory(const char* pcPath, char* pcBuffer, uint32_t uiBufferLength)
{
    char acDrive[kDriveLength], acDir[kPieceLength], acName[kPieceLength], acExt[kPieceLength];
    SplitPath(pcPath, acDrive, acDir, acName, acExt);
    // Tested before anything is written, so the caller's buffer is untouched on false. "C:" and
    // "\data\" need 2 + 6 + 1 = 9 bytes.
    if (!pcBuffer || std::strlen(acDrive) + std::strlen(acDir) + 1 > uiBufferLength)
        return false;
    std::snprintf(pcBuffer, uiBufferLength, "%s%s", acDrive, acDir);
    return true;
}

bool GetPathFileName(const char* pcPath, char* pcBuffer, uint32_t uiBufferLength)
{
    char acDrive[kDriveLength], acDir[kPieceLength], acName[kPieceLength], acExt[kPieceLength];
    SplitPath(pcPath, acDrive, acDir, acName, acExt);
    if (!pcBuffer || std::strlen(acName) + 1 > uiBufferLength)
        return false;
    std::snprintf(pcBuffer, uiBufferLength, "%s", acName);
    return true;
}

bool GetPathExtension(const char* pcPath, char* pcBuffer, uint32_t uiLength)
{
    char acDrive[kDriveLength], acDir[kPieceLength], acName[kPieceLength], acExt[kPieceLength];
    SplitPath(pcPath, acDrive, acDir, acName, acExt);
    if (pcBuffer && uiLength)
        std::strncpy(pcBuffer, acExt, uiLength);
    return true;
}

bool ConvertToWide(char16_t* pwBuffer, const char* pcText, uint32_t uiLength)
{
    if (!pwBuffer || !pcText || uiLength == 0)
        return false;
    const std::u16string kWide = platform::Cp1252ToUtf16(pcText);
    // A text that does not fit is still copied in part: with uiLength 4, "abcdef" leaves "abc" and
    // the result is false.
    const bool bFits = kWide.size() + 1 <= uiLength;
    const size_t n = bFits ? kWide.size() : uiLength - 1;
    std::memcpy(pwBuffer, kWide.data(), n * sizeof(char16_t));
    pwBuffer[n] = 0;
    pwBuffer[uiLength - 1] = 0;
    return bFits;
}

bool ConvertToNarrow(char* pcBuffer, const char16_t* pwText, uint32_t uiLength)
{
    if (!pcBuffer || !pwText || uiLength == 0)
        return false;
    const std::string kNarrow = platform::Utf16ToCp1252(pwText);
    const bool bFits = kNarrow.size() + 1 <= uiLength;
    const size_t n = bFits ? kNarrow.size() : uiLength - 1;
    std::memcpy(pcBuffer, kNarrow.data(), n);
    pcBuffer[n] = 0;
    pcBuffer[uiLength - 1] = 0;
    return bFits;
}

bool CopyBounded(char* pcDest, const char* pcSource, uint32_t uiLength)
{
    if (!pcDest || !pcSource || uiLength == 0)
        return false;
    // strncpy leaves no terminator when the source fills the buffer, so the last byte is set
    // afterwards. Unlike in ConvertToWide, a cut text still returns true.
    std::strncpy(pcDest, pcSource, uiLength);
    pcDest[uiLength - 1] = 0;
    return true;
}

const char* CompilerVersionName(uint32_t uiVersion)
{
    switch (uiVersion)
    {
    case 1200:
        return "VS 6.0";
    case 1300:
        return "VS 7.0";
    case 1310:
        return "VS 7.1";
    default:
        return "Unknown version";
    }
}

// ---------------------------------------------------------------------------------------------
// Trace

void ShaderDebugMessage(const char* pcFormat, ...)
{
    if (!g_bDebugTrace || !pcFormat)
        return;
    // Longer texts are cut at 1023 characters. Formatting really happens while the flag is set, so
    // the arguments must match pcFormat.
    char acBuffer[1024];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acBuffer, sizeof acBuffer, pcFormat, args);
    va_end(args);
    // The trace has no output.
}

bool GetDebugTraceFlag()
{
    return g_bDebugTrace;
}

void SetDebugTraceFlag(bool bTrace)
{
    g_bDebugTrace = bTrace;
}

// ---------------------------------------------------------------------------------------------
// Stream primitives

bool StreamWriteString(BinaryStream& kStream, const char* pcText)
{
    // Null and empty texts are both stored as count 0, so a reader cannot tell them apart.
    const size_t uiLength = pcText ? std::strlen(pcText) : 0;
    if (uiLength > UINT32_MAX)
        return false;
    const uint32_t n = static_cast<uint32_t>(uiLength);
    if (!StreamWriteUInt32(kStream, n))
        return false;
    return n == 0 || WriteExactly(kStream, pcText, n);
}

bool StreamWriteUInt32(BinaryStream& kStream, uint32_t uiValue)
{
    uint8_t aucBytes[4];
    PackUInt32(uiValue, aucBytes);
    return WriteExactly(kStream, aucBytes, 4);
}

bool StreamWriteUInt32Array(BinaryStream& kStream, const uint32_t* puiValues, uint32_t uiCount)
{
    return WriteArray(kStream, puiValues, uiCount);
}

// The overload is chosen by argument type. An int or double converts to both equally well and does
// not compile, so callers pass exactly uint32_t or float.
bool StreamWriteUInt32(BinaryStream& kStream, float fValue)
{
    return StreamWriteUInt32(kStream, FloatBits(fValue));
}

bool StreamWriteUInt32Array(BinaryStream& kStream, const float* pfValues, uint32_t uiCount)
{
    return WriteArray(kStream, pfValues, uiCount);
}

bool StreamWriteSizedBlock(BinaryStream& kStream, const void* pvData, uint32_t uiSize)
{
    if (!StreamWriteUInt32(kStream, uiSize))
        return false;
    if (uiSize == 0)
        return true;
    return pvData && WriteExactly(kStream, pvData, uiSize);
}

bool StreamReadString(BinaryStream& kStream, char** ppcOwned)
{
    uint32_t n;
    if (!StreamReadUInt32(kStream, &n))
        return false;
    if (n == 0)
        return true;
    // Tested before the delete, so a bad count leaves the old text in place.
    if (!ppcOwned || !kStream.HasRemaining(n))
        return false;
    delete[] * ppcOwned;
    *ppcOwned = new char[size_t(n) + 1];
    const bool bRead = ReadExactly(kStream, *ppcOwned, n);
    (*ppcOwned)[n] = 0;
    return bRead;
}

bool StreamReadStringToBuffer(BinaryStream& kStream, char* pcBuffer, uint32_t* puiCapacity)
{
    uint32_t n;
    if (!StreamReadUInt32(kStream, &n))
        return false;
    // A count larger than the rest of the stream is damage, not a request for a larger buffer.
    if (!puiCapacity || !kStream.HasRemaining(n) || n == UINT32_MAX)
        return false;
    // The sum is taken in 64 bits, and the test above has ruled out UINT32_MAX, whose n + 1 would
    // wrap to 0. A 10-character text with a capacity of 10 sets *puiCapacity to 11. The count is
    // consumed by then, so a retry has to go back over its 4 bytes first.
    if (uint64_t(n) + 1 > *puiCapacity)
    {
        *puiCapacity = n + 1;
        return false;
    }
    if (!pcBuffer)
        return false;
    const bool bRead = ReadExactly(kStream, pcBuffer, n);
    pcBuffer[n] = 0;
    return bRead;
}

bool StreamReadUInt32(BinaryStream& kStream, uint32_t* puiValue)
{
    uint8_t aucBytes[4];
    if (!ReadExactly(kStream, aucBytes, 4))
        return false;
    if (puiValue)
        *puiValue = UnpackUInt32(aucBytes);
    return true;
}

bool StreamReadUInt32Array(BinaryStream& kStream, uint32_t* puiValues, uint32_t uiCount)
{
    return ReadArray(kStream, puiValues, uiCount);
}

bool StreamReadUInt32(BinaryStream& kStream, float* pfValue)
{
    uint32_t uiBits;
    if (!StreamReadUInt32(kStream, &uiBits))
        return false;
    if (pfValue)
        std::memcpy(pfValue, &uiBits, 4);
    return true;
}

bool StreamReadUInt32Array(BinaryStream& kStream, float* pfValues, uint32_t uiCount)
{
    return ReadArray(kStream, pfValues, uiCount);
}

bool StreamReadSizedBlock(BinaryStream& kStream, void** ppvBlock)
{
    uint32_t uiSize;
    if (!StreamReadUInt32(kStream, &uiSize) || !ppvBlock)
        return false;
    if (uiSize == 0)
    {
        *ppvBlock = nullptr;
        return true;
    }
    if (!kStream.HasRemaining(uiSize))
        return false;
    // The block is handed over before it is filled, so after a short read the caller still owns it
    // and frees it with delete[] as uint8_t. A count that fails the test above leaves *ppvBlock
    // untouched.
    uint8_t* pucBlock = new uint8_t[uiSize];
    *ppvBlock = pucBlock;
    return ReadExactly(kStream, pucBlock, uiSize);
}

bool StreamReadSizedBlockToBuffer(BinaryStream& kStream, void** ppvBuffer, uint32_t* puiCapacity)
{
    uint32_t uiSize;
    if (!StreamReadUInt32(kStream, &uiSize) || !puiCapacity)
        return false;
    if (!kStream.HasRemaining(uiSize))
        return false;
    // A changed capacity tells the caller that the buffer was too small, not that the stream was
    // short. On success it stays as it was and does not report the stored size.
    if (uiSize > *puiCapacity)
    {
        *puiCapacity = uiSize;
        return false;
    }
    if (uiSize == 0)
        return true;
    return ppvBuffer && *ppvBuffer && ReadExactly(kStream, *ppvBuffer, uiSize);
}
