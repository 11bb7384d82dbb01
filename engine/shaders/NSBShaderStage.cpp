/*
 * Builds a texture stage and moves it to and from a stream. The two state groups come into being
 * on demand, through their getters or during a load, and a null pointer stands for a group that
 * does not exist. The save hands both pointers, null or not, to WriteOptional.
 */
#include "engine/shaders/NSBShaderStage.h"

#include "engine/shaders/NSBStreamIO.h"

#include <algorithm>

namespace
{
std::unique_ptr<NSBStateGroup> MakeGroup()
{
    return std::make_unique<NSBStateGroup>();
}
} // namespace

NSBShaderStage::NSBShaderStage()
{
    // The member array has no initialiser, so without this copy a new stage would hold
    // indeterminate floats.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy_n(kIdentity, 16, m_afTransform);
}

NSBShaderStage::~NSBShaderStage() = default;

NSBStateGroup* NSBShaderStage::GetStageStateGroup()
{
    // Asking is enough to create the group, and SaveBinary then passes on an empty group instead
    // of null; FindStageStateGroup looks without creating.
    if (!m_pkStageStates)
        m_pkStageStates = std::make_unique<NSBStateGroup>();
    return m_pkStageStates.get();
}

NSBStateGroup* NSBShaderStage::GetSamplerStateGroup()
{
    if (!m_pkSamplerStates)
        m_pkSamplerStates = std::make_unique<NSBStateGroup>();
    return m_pkSamplerStates.get();
}

void NSBShaderStage::SetTextureTransformMatrix(const float* pfMatrix)
{
    // Reads 16 floats without a test, so the pointer must be non-null and cover a full matrix.
    std::copy_n(pfMatrix, 16, m_afTransform);
}

bool NSBShaderStage::SaveBinary(BinaryStream& kStream) const
{
    using namespace NSBStreamIO;
    return WriteString(kStream, m_kName) && WriteUInt32(kStream, m_uiStage) &&
           WriteUInt32(kStream, m_uiTextureFlags) &&
           WriteOptional(kStream, m_pkStageStates.get()) &&
           WriteOptional(kStream, m_pkSamplerStates.get()) &&
           WriteBool(kStream, m_bTextureTransform) && WriteFloats(kStream, m_afTransform, 16) &&
           WriteUInt32(kStream, m_uiTransformFlags) && WriteString(kStream, m_kGlobalName);
}

bool NSBShaderStage::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    uint32_t uiEnabled = 0;
    if (!ReadString(kStream, m_kName) || !ReadUInt32(kStream, m_uiStage) ||
        !ReadUInt32(kStream, m_uiTextureFlags) || !ReadOptional(kStream, m_pkStageStates, MakeGroup) ||
        !ReadOptional(kStream, m_pkSamplerStates, MakeGroup) || !ReadUInt32(kStream, uiEnabled) ||
        !ReadFloats(kStream, m_afTransform, 16) || !ReadUInt32(kStream, m_uiTransformFlags) ||
        !ReadString(kStream, m_kGlobalName))
        return false;
    // Set once all reads have succeeded, unlike the other members; a stored 2 gives false.
    m_bTextureTransform = uiEnabled == 1;
    return true;
}
