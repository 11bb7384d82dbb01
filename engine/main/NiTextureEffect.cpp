/*
 * Projects a texture from the place and direction given by the effect's own transform. The
 * settings are held in model space, and UpdateWorldData derives the world projection and clipping
 * plane from them, so a changed setting shows in the world forms only after the next update.
 * Loading takes two passes: LoadBinary reads the values and a link ID, and LinkObject later turns
 * that link into the texture pointer. SaveBinary must write the fields in the order LoadBinary
 * reads them.
 */
#include "engine/main/NiTextureEffect.h"

#include "engine/main/NiTexturingProperty.h"

#include "engine/main/NiRenderer.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstdio>
#include <cstring>
#include <memory>

NiImplementRTTI(NiTextureEffect, NiDynamicEffect);
NiImplementCreateObject(NiTextureEffect)

    NiTextureEffect::NiTextureEffect() = default;

NiTextureEffect::~NiTextureEffect()
{
    NiRenderer::RemoveEffect(this);
    m_spTexture = nullptr;
}

NiTexture* NiTextureEffect::GetEffectTexture() const
{
    return m_spTexture;
}

void NiTextureEffect::SetEffectTexture(NiTexture* pkTexture)
{
    m_spTexture = pkTexture;
}

void NiTextureEffect::UpdateWorldData()
{
    NiDynamicEffect::UpdateWorldData();
    const Matrix33& kW = m_kWorld.m_Rotate;
    const float fS = m_kWorld.m_fScale;
    const NiPoint3& kT = m_kWorld.m_Translate;
    switch (m_eCoordMode)
    {
    case SPHERE_MAP:
        // The factors 0.5 and -0.5 with the offset 0.5 bring components from -1..1 into the 0..1
        // texture range, with v flipped. Under an identity rotation the direction (0, 0, 1) gives
        // u = 0.5 + 0.5 = 1 and v = 0.5. The model projection is not used in this mode.
        m_kWorldProjTrans = NiPoint3(0.5f, 0.5f, 0.0f);
        m_kWorldProjMat.SetRow(0, NiPoint3(kW.GetEntry(0, 2), kW.GetEntry(1, 2), kW.GetEntry(2, 2)) * 0.5f);
        m_kWorldProjMat.SetRow(1, NiPoint3(kW.GetEntry(0, 1), kW.GetEntry(1, 1), kW.GetEntry(2, 1)) * -0.5f);
        m_kWorldProjMat.SetRow(2, NiPoint3::ZERO);
        break;
    case SPECULAR_CUBE_MAP:
    case DIFFUSE_CUBE_MAP:
        // Cube maps are looked up by direction, so scale and translation are left out and only the
        // inverse rotation, taken as the transpose, is applied.
        m_kWorldProjMat = m_kModelProjMat * kW.Transpose();
        m_kWorldProjTrans = NiPoint3::ZERO;
        break;
    default:
        // Undoes the effect's world transform, then applies the model projection. With an identity
        // rotation and projection, scale 2 and translation (4, 0, 0), the matrix scales by 0.5 and
        // the offset is -2, so world x = 6 maps to 1, which is (6 - 4) / 2. A zero scale gives a
        // zero matrix instead of a division by zero.
        m_kWorldProjMat = (m_kModelProjMat * kW.Transpose()) * (fS != 0.0f ? 1.0f / fS : 0.0f);
        m_kWorldProjTrans = m_kModelProjTrans - m_kWorldProjMat * kT;
        break;
    }
    const NiPoint3 kNormal = kW * m_kModelPlane.m_Normal;
    // Without rotation, normal (1, 0, 0), constant 3, scale 2 and translation (4, 0, 0) give 3 * 2
    // + 4 = 10, which is where model x = 3 lands in the world.
    m_kWorldPlane = Plane(kNormal, m_kModelPlane.m_fConstant * fS + kNormal.Dot(kT));
    IncRevisionID();
}

NiObject* NiTextureEffect::CreateClone(CloningProcess& kCloning)
{
    NiTextureEffect* pkClone = new NiTextureEffect;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// The clone shares the texture instead of duplicating it. The world projection is not copied, so
// the clone's keeps its initial value until its own UpdateWorldData runs.
void NiTextureEffect::CopyMembers(NiTextureEffect* pkDest, CloningProcess& kCloning)
{
    NiDynamicEffect::CopyMembers(pkDest, kCloning);
    pkDest->m_kModelProjMat = m_kModelProjMat;
    pkDest->m_kModelProjTrans = m_kModelProjTrans;
    pkDest->m_spTexture = m_spTexture;
    pkDest->m_uiFilter = m_uiFilter;
    pkDest->m_uiClamp = m_uiClamp;
    pkDest->m_eTextureType = m_eTextureType;
    pkDest->m_eCoordMode = m_eCoordMode;
    pkDest->m_bPlaneEnable = m_bPlaneEnable;
    pkDest->m_kModelPlane = m_kModelPlane;
    pkDest->m_kWorldPlane = m_kWorldPlane;
    pkDest->m_sL = m_sL;
    pkDest->m_sK = m_sK;
}

void NiTextureEffect::LoadBinary(NifStream& kStream)
{
    NiDynamicEffect::LoadBinary(kStream);
    NiReadMatrix33(kStream, m_kModelProjMat);
    kStream.ReadPoint3(m_kModelProjTrans);
    uint32_t uiType = 0, uiCoord = 0;
    kStream.ReadValue(m_uiFilter);
    kStream.ReadValue(m_uiClamp);
    kStream.ReadValue(uiType);
    kStream.ReadValue(uiCoord);
    // An unknown type is reported and replaced by PROJECTED_LIGHT, so the loaded m_eTextureType is
    // a valid index for the name table in GetViewerStrings.
    if (uiType >= TEXTURE_TYPE_MAX)
        kStream.ReportBadData("texture effect type out of range");
    m_eTextureType = uiType < TEXTURE_TYPE_MAX ? static_cast<TextureType>(uiType) : PROJECTED_LIGHT;
    m_eCoordMode = static_cast<CoordGenType>(uiCoord);
    kStream.ReadLinkID();
    uint8_t ucPlane = 0;
    kStream.ReadValue(ucPlane);
    m_bPlaneEnable = ucPlane != 0;
    NiReadPlane(kStream, m_kModelPlane);
    kStream.ReadValue(m_sL);
    kStream.ReadValue(m_sK);
    if (kStream.GetFileVersion() <= NifStream::MakeVersion(4, 1, 0, 15))
    {
        uint16_t usDropped = 0;
        kStream.ReadValue(usDropped);
    }
}

void NiTextureEffect::LinkObject(NifStream& kStream)
{
    NiDynamicEffect::LinkObject(kStream);
    m_spTexture = static_cast<NiTexture*>(kStream.ResolveNextLink(&NiTexture::ms_RTTI));
}

bool NiTextureEffect::RegisterStreamables(NifStream& kStream)
{
    if (!NiDynamicEffect::RegisterStreamables(kStream))
        return false;
    if (m_spTexture)
        m_spTexture->RegisterStreamables(kStream);
    return true;
}

void NiTextureEffect::SaveBinary(NifStream& kStream)
{
    NiDynamicEffect::SaveBinary(kStream);
    NiWriteMatrix33(kStream, m_kModelProjMat);
    kStream.WritePoint3(m_kModelProjTrans);
    kStream.WriteValue(m_uiFilter);
    kStream.WriteValue(m_uiClamp);
    kStream.WriteValue(static_cast<uint32_t>(m_eTextureType));
    kStream.WriteValue(static_cast<uint32_t>(m_eCoordMode));
    kStream.SaveLinkID(m_spTexture);
    kStream.WriteValue(static_cast<uint8_t>(m_bPlaneEnable ? 1 : 0));
    NiWritePlane(kStream, m_kModelPlane);
    kStream.WriteValue(m_sL);
    kStream.WriteValue(m_sK);
}

bool NiTextureEffect::IsEqual(NiObject* pkObject)
{
    // The base comparison has to pass before the cast below. The world forms take no part, since
    // they are derived.
    if (!NiDynamicEffect::IsEqual(pkObject))
        return false;
    NiTextureEffect* pkOther = static_cast<NiTextureEffect*>(pkObject);
    return m_kModelProjMat == pkOther->m_kModelProjMat &&
           m_kModelProjTrans == pkOther->m_kModelProjTrans && m_uiFilter == pkOther->m_uiFilter &&
           m_uiClamp == pkOther->m_uiClamp && m_eTextureType == pkOther->m_eTextureType &&
           m_eCoordMode == pkOther->m_eCoordMode && m_bPlaneEnable == pkOther->m_bPlaneEnable &&
           m_kModelPlane == pkOther->m_kModelPlane && m_sL == pkOther->m_sL &&
           m_sK == pkOther->m_sK;
}

namespace
{
char* ModeLine(const char* pcLabel, const char* pcName)
{
    char acText[96];
    // Text beyond 95 characters is cut, and a null name leaves nothing after the equals sign. The
    // result is a new[] array.
    std::snprintf(acText, sizeof(acText), "%s = %s", pcLabel, pcName ? pcName : "");
    char* pcResult = new char[std::strlen(acText) + 1];
    std::strcpy(pcResult, acText);
    return pcResult;
}
} // namespace

void NiTextureEffect::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiDynamicEffect::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTextureEffect::ms_RTTI.GetName()));
    static const char* const apcTypes[] = {"PROJECTED_LIGHT", "PROJECTED_SHADOW",
                                           "ENVIRONMENT_MAP", "FOG_MAP"};
    static const char* const apcCoords[] = {"WORLD_PARALLEL", "WORLD_PERSPECTIVE", "SPHERE_MAP",
                                            "SPECULAR_CUBE_MAP", "DIFFUSE_CUBE_MAP"};
    const char* pcType = m_eTextureType < TEXTURE_TYPE_MAX ? apcTypes[m_eTextureType] : nullptr;
    const char* pcCoord = m_eCoordMode < NUM_COORD_GEN ? apcCoords[m_eCoordMode] : nullptr;
    pkStrings->Add(m_kModelProjMat.FormatViewerString("m_kModelProjMat"));
    pkStrings->Add(m_kModelProjTrans.FormatViewerString("m_kModelProjTrans"));
    pkStrings->Add(ModeLine("m_eTextureMode", pcType));
    pkStrings->Add(ModeLine("m_eFilter", NiTexturingProperty::FilterName(m_uiFilter)));
    pkStrings->Add(ModeLine("m_eClamp", NiTexturingProperty::ClampName(m_uiClamp)));
    pkStrings->Add(ModeLine("m_eTextureMode", pcType));
    pkStrings->Add(ModeLine("m_eCoordMode", pcCoord));
    pkStrings->Add(FormatViewerBool("m_bPlaneEnable", m_bPlaneEnable));
    {
        // ModeLine copies the plane's text, so the temporary array can be freed at the end of this
        // block.
        std::unique_ptr<char[]> spPlane(m_kModelPlane.FormatViewerString());
        pkStrings->Add(ModeLine("m_kModelPlane", spPlane.get()));
    }
    pkStrings->Add(FormatViewerShort("m_sL", m_sL));
    pkStrings->Add(FormatViewerShort("m_sK", m_sK));
}
