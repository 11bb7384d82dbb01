/*
 * Moves the values of binary shader files between memory and a BinaryStream, one typed call per
 * value. Writers and readers come in pairs and must run in the same order, since the stream holds
 * no mark that tells one value from the next. Failure comes back as false, so calls can be chained
 * with &&. The version number is one variable for the whole program and is set apart from the
 * reading calls.
 */
#include "engine/shaders/NSBStreamIO.h"

#include "engine/system/BinaryStream.h"

#include <cctype>

namespace NSBStreamIO
{
namespace
{
uint32_t s_uiReadVersion = kVersion;
}

uint32_t GetReadVersion()
{
    return s_uiReadVersion;
}

void SetReadVersion(uint32_t uiVersion)
{
    s_uiReadVersion = uiVersion;
}

bool EqualsNoCase(std::string_view kA, std::string_view kB)
{
    if (kA.size() != kB.size())
        return false;
    for (size_t i = 0; i < kA.size(); ++i)
    {
        // tolower accepts only EOF and values an unsigned char can hold, so a char with a negative
        // value must be converted first.
        const unsigned char a = static_cast<unsigned char>(kA[i]);
        const unsigned char b = static_cast<unsigned char>(kB[i]);
        if (a != b && std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

bool WriteUInt32(BinaryStream& kStream, uint32_t uiValue)
{
    return kStream.WriteValue(uiValue);
}

bool WriteBool(BinaryStream& kStream, bool bValue)
{
    return kStream.WriteValue(uint32_t(bValue ? 1 : 0));
}

bool WriteFloats(BinaryStream& kStream, const float* pfValues, uint32_t uiCount)
{
    return kStream.WriteValues(pfValues, uiCount);
}

bool WriteUInt32s(BinaryStream& kStream, const uint32_t* puiValues, uint32_t uiCount)
{
    return kStream.WriteValues(puiValues, uiCount);
}

bool WriteString(BinaryStream& kStream, const std::string& kText)
{
    // The length is stored in 32 bits; a longer text fails before anything is written.
    if (kText.size() > UINT32_MAX)
        return false;
    const uint32_t uiLength = static_cast<uint32_t>(kText.size());
    if (!kStream.WriteValue(uiLength))
        return false;
    return uiLength == 0 || kStream.WriteBytes(kText.data(), uiLength);
}

bool ReadUInt32(BinaryStream& kStream, uint32_t& ruiValue)
{
    return kStream.ReadValue(ruiValue);
}

bool ReadBool(BinaryStream& kStream, bool& rbValue)
{
    uint32_t uiValue = 0;
    if (!kStream.ReadValue(uiValue))
        return false;
    rbValue = uiValue != 0;
    return true;
}

bool ReadFloats(BinaryStream& kStream, float* pfValues, uint32_t uiCount)
{
    return kStream.ReadValues(pfValues, uiCount);
}

bool ReadUInt32s(BinaryStream& kStream, uint32_t* puiValues, uint32_t uiCount)
{
    return kStream.ReadValues(puiValues, uiCount);
}

bool ReadString(BinaryStream& kStream, std::string& rkText)
{
    uint32_t uiLength = 0;
    if (!kStream.ReadValue(uiLength))
        return false;
    if (uiLength == 0)
        return true;
    if (!kStream.HasRemaining(uiLength))
        return false;
    // Reading into a local text keeps the caller's text unchanged when the bytes cannot be read.
    std::string kText(uiLength, '\0');
    if (!kStream.ReadBytes(kText.data(), uiLength))
        return false;
    rkText = std::move(kText);
    return true;
}

bool ReadCount(BinaryStream& kStream, uint32_t& ruiCount, uint32_t uiMinBytes)
{
    uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount))
        return false;
    // A minimum of 0 counts as 1, which still bounds the count by the bytes left. With 100 bytes
    // left and 12 per element, 8 passes and 9 fails.
    if (!kStream.HasRemaining(uiCount, uiMinBytes ? uiMinBytes : 1))
        return false;
    ruiCount = uiCount;
    return true;
}
} // namespace NSBStreamIO
