/*
 * Stores and reloads the requirement record field by field, the load following the exact order of
 * the save and stopping at the first failure.
 */
#include "engine/shaders/NSBShaderRequirements.h"

#include "engine/shaders/NSBStreamIO.h"

bool NSBShaderRequirements::SaveBinary(BinaryStream& kStream) const
{
    using namespace NSBStreamIO;
    return WriteUInt32(kStream, m_uiPSVersion) && WriteUInt32(kStream, m_uiVSVersion) &&
           WriteUInt32(kStream, m_uiUserVersion) && WriteUInt32(kStream, m_uiPlatformFlags) &&
           WriteBool(kStream, m_bUsesNiRenderState) && WriteBool(kStream, m_bUsesNiLightState) &&
           WriteUInt32(kStream, m_uiBonesPerPartition) &&
           WriteUInt32(kStream, m_uiBoneMatrixRegisters) &&
           WriteUInt32(kStream, m_uiBoneCalcMethod) &&
           WriteUInt32(kStream, m_uiBinormalTangentMethod) &&
           WriteBool(kStream, m_bSoftwareVPFallback) && WriteBool(kStream, m_bSoftwareVPRequired);
}

bool NSBShaderRequirements::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    // The data has no tag per field, so a change of order here must be matched in SaveBinary.
    // Fields read before a failure keep their new values.
    if (!ReadUInt32(kStream, m_uiPSVersion) || !ReadUInt32(kStream, m_uiVSVersion) ||
        !ReadUInt32(kStream, m_uiUserVersion) || !ReadUInt32(kStream, m_uiPlatformFlags) ||
        !ReadBool(kStream, m_bUsesNiRenderState) || !ReadBool(kStream, m_bUsesNiLightState) ||
        !ReadUInt32(kStream, m_uiBonesPerPartition) ||
        !ReadUInt32(kStream, m_uiBoneMatrixRegisters) || !ReadUInt32(kStream, m_uiBoneCalcMethod) ||
        !ReadUInt32(kStream, m_uiBinormalTangentMethod))
        return false;
    // Older data ends before the two software flags, and reading on would consume bytes of
    // whatever follows. Both then keep what they held, false in a new object.
    if (GetReadVersion() < 0x00010007)
        return true;
    return ReadBool(kStream, m_bSoftwareVPFallback) && ReadBool(kStream, m_bSoftwareVPRequired);
}
