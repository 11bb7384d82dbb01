/*
 * Holds the text and data of one shader constant entry, taking private copies of its strings and,
 * on request, of its data block, so the caller's buffers may then go away.
 */
#include "engine/dx9/NiD3DShaderConstantMapEntry.h"

#include <cstring>

namespace
{
std::unique_ptr<char[]> CopyText(const char* pcText)
{
    if (!pcText || !*pcText)
        return nullptr;
    const size_t uiLen = std::strlen(pcText);
    std::unique_ptr<char[]> pcCopy(new char[uiLen + 1]);
    std::memcpy(pcCopy.get(), pcText, uiLen + 1);
    return pcCopy;
}
} // namespace

NiD3DShaderConstantMapEntry::NiD3DShaderConstantMapEntry() = default;

NiD3DShaderConstantMapEntry::~NiD3DShaderConstantMapEntry() = default;

void NiD3DShaderConstantMapEntry::SetKey(const char* pcKey)
{
    m_pcKey = CopyText(pcKey);
}

void NiD3DShaderConstantMapEntry::SetVariableName(const char* pcName)
{
    m_pcVariable = CopyText(pcName);
}

void NiD3DShaderConstantMapEntry::SetData(uint32_t uiSize, uint32_t uiStride, const void* pvSource,
                                          bool bCopy)
{
    m_pucOwned.reset();
    m_uiDataSize = uiSize;
    m_uiDataStride = uiStride;
    if (bCopy)
    {
        // The block is zeroed and at least one byte long, so an owned entry has a non-null pointer
        // even for size 0, and a null source leaves zeros.
        m_pucOwned.reset(new uint8_t[uiSize ? uiSize : 1]());
        if (pvSource && uiSize)
            std::memcpy(m_pucOwned.get(), pvSource, uiSize);
        m_pvData = m_pucOwned.get();
        m_bOwnsData = true;
    }
    else
    {
        m_pvData = pvSource;
        m_bOwnsData = false;
    }
}

NiD3DShaderConstantMapEntry::AttributeType NiD3DShaderConstantMapEntry::GetAttributeType() const
{
    // The code-to-type translation is the identity; codes past the table read as undefined.
    const uint32_t uiCode = m_uiFlags & SCME_TYPE_MASK;
    // Codes 12 and 13 have no enumerator but pass through unchanged; 14 and above become
    // undefined.
    return uiCode < ATTRIB_TYPE_COUNT ? AttributeType(uiCode) : ATTRIB_TYPE_UNDEFINED;
}
