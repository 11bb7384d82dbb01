/*
 * Drives Direct3D 9 fixed-function lighting. SetState turns the texturing and vertex colour
 * properties into lighting and material source states, and calls UpdateLights when the effect set
 * or the lit flag has changed. UpdateLights keeps one LightRecord per light, owned by m_kLights
 * and also reachable through the light's renderer data, and sends a light's data only when it is
 * new or revised. m_kActive lists the lights this class has enabled. Lights are held by plain
 * pointer, so one must be taken out with RemoveLight or RemoveEffect before its memory goes.
 */
#include "engine/dx9/NiDX9LightManager.h"

#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiLight.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSpotLight.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <bit>

using namespace platform;

float NiDX9LightManager::GetMaxLightRange()
{
    // The largest float below 2 to the power 64, built from its bits so that no decimal rounding
    // can shift it.
    return std::bit_cast<float>(0x5F7FFFFFu);
}

NiDX9LightManager::NiDX9LightManager(NiDX9RenderStateManager* pkRenderState,
                                     IDirect3DDevice9* pkDevice)
    : m_pkDevice(pkDevice), m_pkRenderState(pkRenderState)
{
    if (m_pkDevice)
        m_pkDevice->AddRef();
    Reset();
}

NiDX9LightManager::~NiDX9LightManager()
{
    // The lights outlive their records here, so each loses its pointer before the record is
    // deleted. This writes to every light in the map, which must therefore still exist.
    for (auto& [pkLight, pkRecord] : m_kLights)
    {
        static_cast<NiLight*>(const_cast<NiDynamicEffect*>(pkLight))->SetRendererData(nullptr);
        delete pkRecord;
    }
    m_kLights.clear();
    m_kActive.clear();
    if (m_pkDevice)
        m_pkDevice->Release();
}

// Ambient and diffuse share one source; only emissive can be chosen apart from them.
void NiDX9LightManager::SetSources(uint32_t uiEmissive, uint32_t uiAmbientDiffuse)
{
    m_pkRenderState->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, uiEmissive, false);
    m_pkRenderState->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, uiAmbientDiffuse, false);
    m_pkRenderState->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, uiAmbientDiffuse, false);
}

// Sets the device states and the remembered values together. Source mode 0 has to agree with the
// material sources set here, or SetState would skip a switch it needs. Light records and the
// active list are not touched.
void NiDX9LightManager::Reset()
{
    if (m_pkRenderState)
    {
        m_pkRenderState->SetRenderState(D3DRS_AMBIENT, 0, false);
        m_pkRenderState->SetRenderState(D3DRS_LIGHTING, 0, false);
        SetSources(D3DMCS_MATERIAL, D3DMCS_MATERIAL);
    }
    m_uiLastApplyMode = 0;
    m_bLit = false;
    m_uiLastSourceMode = 0;
    m_pkLastEffects = nullptr;
    m_bLastLit = false;
}

bool NiDX9LightManager::IsLightingOn() const
{
    return m_pkRenderState && m_pkRenderState->GetRenderState(D3DRS_LIGHTING) != 0;
}

// Ends in one of three ways: lighting off, lighting on with the gathered lights, or lighting on
// with emissive alone. The paths that turn lighting off return early and leave the remembered
// effect set alone, so a later geometry with the same set can still skip the light update.
void NiDX9LightManager::SetState(const DynamicEffectSet* pkEffects,
                                 const NiTexturingProperty* pkTexturing,
                                 const NiVertexColorProperty* pkVertexColor)
{
    if (!m_pkRenderState)
        return;
    // 1. A replacing base texture needs no lighting.
    if (pkTexturing)
    {
        m_uiLastApplyMode = pkTexturing->GetApplyMode();
        const NiTexturingProperty::Map* pkBase = pkTexturing->GetBaseMap();
        if (pkBase && pkBase->GetTexture() && m_uiLastApplyMode == 0)
        {
            m_pkRenderState->SetRenderState(D3DRS_LIGHTING, 0, false);
            return;
        }
    }
    // Without a vertex colour property the geometry is lit with material colours: source 0,
    // lighting 1.
    const uint32_t uiSource =
        pkVertexColor ? static_cast<uint32_t>(pkVertexColor->GetSourceMode()) : 0u;
    const uint32_t uiLighting =
        pkVertexColor ? static_cast<uint32_t>(pkVertexColor->GetLightingMode()) : 1u;
    if (uiLighting != 0)
    {
        // 2. Ambient and diffuse lighting.
        if (uiSource != m_uiLastSourceMode)
        {
            switch (uiSource)
            {
            case 1:
                SetSources(D3DMCS_COLOR1, D3DMCS_MATERIAL);
                break;
            case 2:
                SetSources(D3DMCS_MATERIAL, D3DMCS_COLOR1);
                break;
            case 0:
                SetSources(D3DMCS_MATERIAL, D3DMCS_MATERIAL);
                break;
            default:
                break;
            }
            m_uiLastSourceMode = uiSource;
        }
        m_bLit = true;
    }
    else if (uiSource == 0 || uiSource == 2)
    {
        // 3. Emissive only.
        m_bLit = false;
        // Mode 1 took emissive from the vertex colour, so it has to go back to the material. Mode
        // 2 may stay: without lights and with black ambient, the ambient and diffuse sources
        // contribute nothing.
        if (m_uiLastSourceMode == 1)
        {
            SetSources(D3DMCS_MATERIAL, D3DMCS_MATERIAL);
            m_uiLastSourceMode = 0;
        }
    }
    else
    {
        // Emissive from the vertex colour with no other lighting is just the vertex colour, so
        // lighting can stay off.
        m_pkRenderState->SetRenderState(D3DRS_LIGHTING, 0, false);
        return;
    }
    // 4. and 5.
    m_pkRenderState->SetRenderState(D3DRS_LIGHTING, 1, false);
    // Only the set's address and the lit flag are compared. A change inside the same set is picked
    // up once another set, another lit flag or a cleared m_pkLastEffects brings the code past this
    // test.
    if (pkEffects == m_pkLastEffects && m_bLit == m_bLastLit)
        return;
    UpdateLights(pkEffects);
    m_pkLastEffects = pkEffects;
    m_bLastLit = m_bLit;
}

// Returns true when the record was rebuilt, which tells UpdateLights to send it to the device. An
// unchanged revision number skips both the work and the device call.
bool NiDX9LightManager::FillRecord(LightRecord& kRecord, const NiLight* pkLight)
{
    if (kRecord.m_bFilled && kRecord.m_uiRevision == pkLight->GetRevisionID())
        return false;
    kRecord.m_bFilled = true;
    kRecord.m_uiRevision = pkLight->GetRevisionID();
    D3DLIGHT9& k = kRecord.m_kLight;
    // Zeroed first, so fields that the light's type does not set carry nothing over from an
    // earlier fill.
    k = D3DLIGHT9{};
    auto vector = [](const NiPoint3& p) { return D3DVECTOR{p.x, p.y, p.z}; };
    switch (pkLight->GetEffectType())
    {
    case NiDynamicEffect::DIR_LIGHT:
        k.Type = D3DLIGHT_DIRECTIONAL;
        k.Direction = vector(static_cast<const NiDirectionalLight*>(pkLight)->GetWorldDirection());
        break;
    case NiDynamicEffect::POINT_LIGHT:
    case NiDynamicEffect::SPOT_LIGHT:
    {
        // A spot light is filled as a point light first; the block below then changes the type and
        // adds the cone.
        const auto* pkPoint = static_cast<const NiPointLight*>(pkLight);
        k.Type = D3DLIGHT_POINT;
        k.Position = vector(pkLight->GetWorldTranslate());
        k.Attenuation0 = pkPoint->GetConstantAttenuation();
        k.Attenuation1 = pkPoint->GetLinearAttenuation();
        k.Attenuation2 = pkPoint->GetQuadraticAttenuation();
        k.Range = GetMaxLightRange();
        if (pkLight->GetEffectType() == NiDynamicEffect::SPOT_LIGHT)
        {
            const auto* pkSpot = static_cast<const NiSpotLight*>(pkLight);
            k.Type = D3DLIGHT_SPOT;
            k.Direction = vector(pkSpot->GetWorldDirection());
            k.Theta = 0.0f;
            // Phi is the whole outer cone in radians, while the spot angle is half of it in
            // degrees: 45 gives pi / 2, a cone of 90 degrees. With Theta 0 there is no inner cone
            // of full brightness.
            k.Phi = 3.1415927f * pkSpot->GetSpotAngle() / 90.0f;
            k.Falloff = pkSpot->GetSpotExponent();
        }
        break;
    }
    default:
        break;
    }
    const float fDimmer = pkLight->GetDimmer();
    // The dimmer is multiplied into the colours, as D3DLIGHT9 has no intensity field: dimmer 0.5
    // turns (1, 0.5, 0) into (0.5, 0.25, 0).
    auto colour = [fDimmer](const NiColor& c) {
        return D3DCOLORVALUE{c.r * fDimmer, c.g * fDimmer, c.b * fDimmer, 0.0f};
    };
    k.Ambient = colour(pkLight->GetAmbientColor());
    k.Diffuse = colour(pkLight->GetDiffuseColor());
    k.Specular = colour(pkLight->GetSpecularColor());
    return true;
}

// Works by mark and sweep: every active light is marked stale, those found in the new set are
// unmarked, and what is still marked gets disabled. A light in both the old and the new set
// therefore causes no enable or disable call. When m_bLit is false or the set is null, nothing is
// gathered, so all lights go off and the ambient colour becomes black.
void NiDX9LightManager::UpdateLights(const DynamicEffectSet* pkEffects)
{
    ++m_uiUpdates;
    // 1.
    for (NiLight* pkLight : m_kActive)
        static_cast<LightRecord*>(pkLight->GetRendererData())->m_bStale = true;

    // 2.
    float afAmbient[3] = {0.0f, 0.0f, 0.0f};
    if (m_bLit && pkEffects)
    {
        for (NiDynamicEffect* pkEffect : pkEffects->GetLights())
        {
            if (!pkEffect || !pkEffect->IsLight())
                continue;
            auto* pkLight = static_cast<NiLight*>(pkEffect);
            // Written as a negated comparison so that a NaN dimmer is skipped as well.
            if (!pkLight->GetSwitch() || !(pkLight->GetDimmer() >= 0.01f))
                continue;
            if (pkLight->GetEffectType() == NiDynamicEffect::AMBIENT_LIGHT)
            {
                // Ambient lights take no device light and get no record; their dimmed colours are
                // summed into the single ambient render state.
                const NiColor& c = pkLight->GetAmbientColor();
                afAmbient[0] += pkLight->GetDimmer() * c.r;
                afAmbient[1] += pkLight->GetDimmer() * c.g;
                afAmbient[2] += pkLight->GetDimmer() * c.b;
                continue;
            }
            auto* pkRecord = static_cast<LightRecord*>(pkLight->GetRendererData());
            if (!pkRecord)
            {
                pkRecord = new LightRecord;
                // The light's own index serves as its device slot and stays fixed for the life of
                // the record.
                pkRecord->m_iIndex = pkLight->GetIndex();
                FillRecord(*pkRecord, pkLight);
                m_kLights[pkLight] = pkRecord;
                pkLight->SetRendererData(pkRecord);
                if (m_pkDevice)
                    m_pkDevice->SetLight(static_cast<uint32_t>(pkRecord->m_iIndex),
                                         &pkRecord->m_kLight);
            }
            else if (FillRecord(*pkRecord, pkLight) && m_pkDevice)
                m_pkDevice->SetLight(static_cast<uint32_t>(pkRecord->m_iIndex),
                                     &pkRecord->m_kLight);
            // m_bEnabled goes with membership of m_kActive, so a light that occurs twice in the
            // set is enabled and listed once.
            if (!pkRecord->m_bEnabled)
            {
                if (m_pkDevice)
                    m_pkDevice->LightEnable(static_cast<uint32_t>(pkRecord->m_iIndex), true);
                pkRecord->m_bEnabled = true;
                m_kActive.push_front(pkLight);
            }
            pkRecord->m_bStale = false;
        }
    }

    // 3.
    for (auto it = m_kActive.begin(); it != m_kActive.end();)
    {
        auto* pkRecord = static_cast<LightRecord*>((*it)->GetRendererData());
        if (pkRecord->m_bStale)
        {
            if (m_pkDevice)
                m_pkDevice->LightEnable(static_cast<uint32_t>(pkRecord->m_iIndex), false);
            pkRecord->m_bEnabled = false;
            pkRecord->m_bStale = false;
            it = m_kActive.erase(it);
        }
        else
            ++it;
    }

    // 4.
    auto channel = [](float f) -> uint32_t
    {
        // Clamps and truncates to 0..255, with NaN and negative values giving 0. Two ambient
        // lights with dimmer 0.5 and reds 1.0 and 0.8 sum to 0.9, which scales to 229.5 and is
        // stored as 229.
        const float fScaled = f * 255.0f;
        if (!(fScaled > 0.0f))
            return 0;
        return fScaled >= 255.0f ? 255u : static_cast<uint32_t>(fScaled);
    };
    if (m_pkRenderState)
        m_pkRenderState->SetRenderState(D3DRS_AMBIENT,
                                        0xFF000000u | channel(afAmbient[0]) << 16 |
                                            channel(afAmbient[1]) << 8 | channel(afAmbient[2]),
                                        false);
}

// The first branch is the usual one, where the light and the map name the same record. The second
// handles a light whose renderer data no longer matches: the map's record is the one deleted,
// since the map owns it.
void NiDX9LightManager::RemoveLight(NiLight* pkLight)
{
    if (!pkLight)
        return;
    auto* pkRecord = static_cast<LightRecord*>(pkLight->GetRendererData());
    auto it = m_kLights.find(pkLight);
    if (pkRecord && it != m_kLights.end() && it->second == pkRecord)
    {
        if (m_pkDevice)
            m_pkDevice->LightEnable(static_cast<uint32_t>(pkRecord->m_iIndex), false);
        m_kLights.erase(it);
        // The light has to leave the active list along with its record, because UpdateLights reads
        // the record of each listed light without a null test.
        m_kActive.remove(pkLight);
        pkLight->SetRendererData(nullptr);
        delete pkRecord;
        return;
    }
    if (it != m_kLights.end())
    {
        m_kActive.remove(pkLight);
        delete it->second;
        m_kLights.erase(it);
        pkLight->SetRendererData(nullptr);
    }
}

// Looks the effect up by address alone and does not ask for its type, so an effect that was never
// entered, or null, is simply ignored.
void NiDX9LightManager::RemoveEffect(const NiDynamicEffect* pkEffect)
{
    auto it = m_kLights.find(pkEffect);
    if (it == m_kLights.end())
        return;
    // Entered as a light: the cast needs no virtual call.
    NiLight* pkLight = static_cast<NiLight*>(const_cast<NiDynamicEffect*>(pkEffect));
    LightRecord* pkRecord = it->second;
    if (m_pkDevice && pkRecord->m_bEnabled)
        m_pkDevice->LightEnable(static_cast<uint32_t>(pkRecord->m_iIndex), false);
    m_kActive.remove(pkLight);
    m_kLights.erase(it);
    pkLight->SetRendererData(nullptr);
    delete pkRecord;
    // The effect state may name the dead light: the next geometry updates again.
    m_pkLastEffects = nullptr;
}

// Forgets all lights but leaves the manager usable: the next update makes new records and sends
// each light again. Clearing m_pkLastEffects lets that update happen even for the same effect set.
void NiDX9LightManager::ReleaseAllLights()
{
    for (auto& [pkLight, pkRecord] : m_kLights)
    {
        if (m_pkDevice)
            m_pkDevice->LightEnable(static_cast<uint32_t>(pkRecord->m_iIndex), false);
        static_cast<NiLight*>(const_cast<NiDynamicEffect*>(pkLight))->SetRendererData(nullptr);
        delete pkRecord;
    }
    m_kLights.clear();
    m_kActive.clear();
    m_pkLastEffects = nullptr;
}

// Switches the lights off but keeps their records and filled data. The next update only has to
// enable them again, and sends a light's data only if its revision has changed.
void NiDX9LightManager::DisableActiveLights()
{
    while (!m_kActive.empty())
    {
        NiLight* pkLight = m_kActive.front();
        m_kActive.pop_front();
        auto* pkRecord = static_cast<LightRecord*>(pkLight->GetRendererData());
        if (m_pkDevice)
            m_pkDevice->LightEnable(static_cast<uint32_t>(pkRecord->m_iIndex), false);
        pkRecord->m_bEnabled = false;
    }
    m_pkLastEffects = nullptr;
}

// Null for a light that has no record, such as an ambient light or one not yet met by
// UpdateLights. The record stays owned by the manager and is gone once the light is removed.
const NiDX9LightManager::LightRecord* NiDX9LightManager::GetRecord(const NiLight* pkLight) const
{
    auto it = m_kLights.find(pkLight);
    return it == m_kLights.end() ? nullptr : it->second;
}
