/*
 * Copies material properties into device material blocks and sends one to the device only when
 * something changed. Update compares revision numbers, refreshes a block that is behind and raises
 * a flag; Apply sends the current block and lowers the flag. The current pointer is borrowed from
 * the property's slot, so Purge clears it before deleting that block.
 */
#include "engine/dx9/NiDX9MaterialCache.h"

#include "engine/main/NiMaterialProperty.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

NiDX9MaterialCache::~NiDX9MaterialCache()
{
    if (NiMaterialProperty* pkDefault = NiMaterialProperty::GetDefault())
        Purge(pkDefault);
}

bool NiDX9MaterialCache::Update(NiMaterialProperty* pkMaterial)
{
    if (!pkMaterial)
        return false;
    auto* pkBlock = static_cast<DeviceMaterial*>(pkMaterial->GetRendererData());
    bool bChanged = false;
    if (!pkBlock)
    {
        pkBlock = new DeviceMaterial{};
        // A property at revision 7 gives its new block 8, so the comparison below fails and this
        // same call fills it.
        pkBlock->m_uiRevisionID = pkMaterial->GetRevisionID() + 1; // forces the first copy
        pkMaterial->SetRendererData(pkBlock);
    }
    if (pkBlock->m_uiRevisionID != pkMaterial->GetRevisionID())
    {
        const float fAlpha = pkMaterial->GetAlpha();
        auto colour = [fAlpha](const NiColor& kColor) {
            return D3DCOLORVALUE{kColor.r, kColor.g, kColor.b, fAlpha};
        };
        D3DMATERIAL9& kMaterial = pkBlock->m_kMaterial;
        kMaterial.Diffuse = colour(pkMaterial->GetDiffuseColor());
        kMaterial.Ambient = colour(pkMaterial->GetAmbientColor());
        kMaterial.Specular = colour(pkMaterial->GetSpecularColor());
        kMaterial.Emissive = colour(pkMaterial->GetEmittance());
        kMaterial.Power = pkMaterial->GetShininess();
        pkBlock->m_uiRevisionID = pkMaterial->GetRevisionID();
        bChanged = true;
    }
    // Switching between two unchanged properties counts as a change too, since the device holds
    // one material at a time.
    if (bChanged || pkBlock != m_pkCurrent)
    {
        m_bChanged = true;
        bChanged = true;
    }
    m_pkCurrent = pkBlock;
    return bChanged;
}

bool NiDX9MaterialCache::Apply(IDirect3DDevice9* pkDevice)
{
    if (!m_bChanged || !m_pkCurrent || !pkDevice)
        return false;
    m_bChanged = false;
    return SUCCEEDED(pkDevice->SetMaterial(&m_pkCurrent->m_kMaterial));
}

void NiDX9MaterialCache::Reset()
{
    // With no current block, the Update below reports the default material as different even when
    // its revision is the same.
    m_pkCurrent = nullptr;
    Update(NiMaterialProperty::GetDefault());
    m_bChanged = true;
}

void NiDX9MaterialCache::Purge(NiMaterialProperty* pkMaterial)
{
    if (!pkMaterial)
        return;
    auto* pkBlock = static_cast<DeviceMaterial*>(pkMaterial->GetRendererData());
    if (!pkBlock)
        return;
    if (pkBlock == m_pkCurrent)
        m_pkCurrent = nullptr;
    pkMaterial->SetRendererData(nullptr);
    delete pkBlock;
}
