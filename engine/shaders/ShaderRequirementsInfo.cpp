/*
 * Widens the version ranges and moves the whole record to and from a binary stream. Saving and
 * loading both run the base class first and then pass the eleven fields through a flat array,
 * whose order is the stored format and must be the same in both methods.
 */
#include "engine/shaders/ShaderRequirementsInfo.h"

#include "engine/shaders/NSBStreamIO.h"

namespace
{
void Widen(uint32_t uiValue, uint32_t& ruiMin, uint32_t& ruiMax)
{
    // Two separate tests, because the first value must set both ends: from 0xFFFFFFFF and 0,
    // adding 2 gives 2 to 2, and adding 5 then gives 2 to 5.
    if (uiValue < ruiMin)
        ruiMin = uiValue;
    if (uiValue > ruiMax)
        ruiMax = uiValue;
}
} // namespace

ShaderRequirementsInfo::~ShaderRequirementsInfo() = default;

void ShaderRequirementsInfo::AddPixelShaderVersion(uint32_t uiVersion)
{
    Widen(uiVersion, m_uiMinPixelVersion, m_uiMaxPixelVersion);
}

void ShaderRequirementsInfo::AddVertexShaderVersion(uint32_t uiVersion)
{
    Widen(uiVersion, m_uiMinVertexVersion, m_uiMaxVertexVersion);
}

void ShaderRequirementsInfo::AddUserVersion(uint32_t uiVersion)
{
    Widen(uiVersion, m_uiMinUserVersion, m_uiMaxUserVersion);
}

bool ShaderRequirementsInfo::SaveBinary(BinaryStream& kStream)
{
    if (!ShaderInfoBase::SaveBinary(kStream))
        return false;
    const uint32_t auiFields[11] = {m_uiMinPixelVersion,     m_uiMaxPixelVersion,
                                    m_uiMinVertexVersion,    m_uiMaxVertexVersion,
                                    m_uiMinUserVersion,      m_uiMaxUserVersion,
                                    m_uiPlatformFlags,       m_uiBonesPerPartition,
                                    m_uiBinormalTangentMethod, m_bSoftwareVPFallback ? 1u : 0u,
                                    m_bSoftwareVPRequired ? 1u : 0u};
    return NSBStreamIO::WriteUInt32s(kStream, auiFields, 11);
}

bool ShaderRequirementsInfo::LoadBinary(BinaryStream& kStream)
{
    if (!ShaderInfoBase::LoadBinary(kStream))
        return false;
    uint32_t auiFields[11] = {};
    // Reading into a local array keeps the members unchanged when this read fails, though the base
    // class has already loaded name and description.
    if (!NSBStreamIO::ReadUInt32s(kStream, auiFields, 11))
        return false;
    m_uiMinPixelVersion = auiFields[0];
    m_uiMaxPixelVersion = auiFields[1];
    m_uiMinVertexVersion = auiFields[2];
    m_uiMaxVertexVersion = auiFields[3];
    m_uiMinUserVersion = auiFields[4];
    m_uiMaxUserVersion = auiFields[5];
    m_uiPlatformFlags = auiFields[6];
    m_uiBonesPerPartition = auiFields[7];
    m_uiBinormalTangentMethod = auiFields[8];
    // Any non-zero stored value counts as true.
    m_bSoftwareVPFallback = auiFields[9] != 0;
    m_bSoftwareVPRequired = auiFields[10] != 0;
    return true;
}
