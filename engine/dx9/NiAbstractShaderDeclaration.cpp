/*
 * Frees the streams and the device reference a shader declaration holds, looks up entries with
 * bounds checks, and gives subclasses neutral defaults for the optional calls.
 */
#include "engine/dx9/NiAbstractShaderDeclaration.h"

#include "platform/d3d9/D3D9.h"

NiAbstractShaderDeclaration::~NiAbstractShaderDeclaration()
{
    if (m_pkStreams)
    {
        // Each stream owns its entry array, so these go before the stream array that points to
        // them.
        for (uint32_t i = 0; i < m_uiStreamCount; ++i)
            delete[] m_pkStreams[i].m_pkEntries;
        delete[] m_pkStreams;
    }
    if (m_pkDevice)
        m_pkDevice->Release();
}

bool NiAbstractShaderDeclaration::SetConstantData(uint32_t, uint32_t, uint32_t)
{
    return true;
}

void NiAbstractShaderDeclaration::SetSoftwareProcessing(bool) {}

bool NiAbstractShaderDeclaration::GetSoftwareProcessing() const
{
    return false;
}

platform::IDirect3DVertexDeclaration9* NiAbstractShaderDeclaration::UpdateDeclaration()
{
    return nullptr;
}

const NiAbstractShaderDeclaration::ShaderRegisterEntry*
NiAbstractShaderDeclaration::GetEntry(uint32_t uiStream, uint32_t uiEntry) const
{
    // An index equal to the count is already out of range.
    if (uiStream >= m_uiStreamCount || uiEntry >= m_uiEntriesPerStream || !m_pkStreams)
        return nullptr;
    return &m_pkStreams[uiStream].m_pkEntries[uiEntry];
}
