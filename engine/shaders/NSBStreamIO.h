#pragma once
// The primitives of the binary shader files: little-endian u32 values, 32-bit floats, 32-bit
// booleans and counted texts (a u32 byte count, then the bytes without a terminator; count 0
// for an empty text). Every reader checks what it is told to read against the bytes the stream
// still holds before it allocates anything, so a damaged file fails instead of being read past
// its end.
#include <cstdint>
#include <string>
#include <string_view>

class BinaryStream;

namespace NSBStreamIO
{
bool WriteUInt32(BinaryStream& kStream, uint32_t uiValue);
// 0 or 1.
bool WriteBool(BinaryStream& kStream, bool bValue);
bool WriteFloats(BinaryStream& kStream, const float* pfValues, uint32_t uiCount);
bool WriteUInt32s(BinaryStream& kStream, const uint32_t* puiValues, uint32_t uiCount);
bool WriteString(BinaryStream& kStream, const std::string& kText);

bool ReadUInt32(BinaryStream& kStream, uint32_t& ruiValue);
// Any non-zero word reads as true.
bool ReadBool(BinaryStream& kStream, bool& rbValue);
bool ReadFloats(BinaryStream& kStream, float* pfValues, uint32_t uiCount);
bool ReadUInt32s(BinaryStream& kStream, uint32_t* puiValues, uint32_t uiCount);
// A stored length of 0 leaves the text as it was; a length the stream cannot hold fails.
bool ReadString(BinaryStream& kStream, std::string& rkText);
// A count of elements that each take at least uiMinBytes bytes: fails when the stream cannot
// hold that many (checked in 64 bits).
bool ReadCount(BinaryStream& kStream, uint32_t& ruiCount, uint32_t uiMinBytes);

// The file version being read, which the readers of the parts consult (the current version
// until a file sets another). Reading is single-threaded.
constexpr uint32_t kMagic = 0x0062736E; // "nsb" and a zero byte
constexpr uint32_t kVersion = 0x00010007;
uint32_t GetReadVersion();
void SetReadVersion(uint32_t uiVersion);

// Names that must be unique "in any letter case" compare with this (ASCII letters only).
bool EqualsNoCase(std::string_view kA, std::string_view kB);
} // namespace NSBStreamIO

namespace NSBStreamIO
{
// An optional part: a present flag (0 or 1), then the part when there is one.
template <class T>
bool WriteOptional(BinaryStream& kStream, T* pkPart)
{
    if (!WriteBool(kStream, pkPart != nullptr))
        return false;
    return !pkPart || pkPart->SaveBinary(kStream);
}
} // namespace NSBStreamIO

namespace NSBStreamIO
{
// Reads an optional part into the holder (a unique_ptr or a counted pointer): the old part is
// dropped first; when the present flag (any non-zero value) is set, fnMake makes the new one
// and it reads itself.
template <class Holder, class Make>
bool ReadOptional(BinaryStream& kStream, Holder& rkHolder, Make fnMake)
{
    rkHolder = nullptr;
    bool bPresent = false;
    if (!ReadBool(kStream, bPresent))
        return false;
    if (!bPresent)
        return true;
    rkHolder = fnMake();
    return rkHolder->LoadBinary(kStream);
}
} // namespace NSBStreamIO
