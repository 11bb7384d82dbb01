/*
 * Keeps a material's four colours, shininess and alpha, and carries them through streaming,
 * cloning, comparison and viewer output. The setters pair each write with a step of the revision
 * number, while loading and cloning write the members directly and leave it alone. Every object
 * also draws an index from one shared atomic counter at construction, and its destructor informs
 * the renderer.
 */
#include "engine/main/NiMaterialProperty.h"

#include "engine/main/NiRenderer.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiViewerStrings.h"

#include <atomic>

NiImplementRTTI(NiMaterialProperty, NiProperty);
NiImplementCreateObject(NiMaterialProperty)

    namespace
{
    // Relaxed ordering is enough, because the index only has to be unique and no other data is
    // published through the counter.
    std::atomic<uint32_t> s_uiMaterialCounter{1};
}

NiMaterialProperty::NiMaterialProperty()
    : m_uiIndex(s_uiMaterialCounter.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

NiMaterialProperty::~NiMaterialProperty()
{
    // Runs before the members and the base are destroyed, so the renderer still gets an intact
    // object.
    NiRenderer::RemoveMaterial(this);
}

NiMaterialProperty* NiMaterialProperty::GetDefault()
{
    return static_cast<NiMaterialProperty*>(GetDefaultProperty(MATERIAL));
}

void NiMaterialProperty::SetAmbientColor(const NiColor& kColor)
{
    m_kAmbient = kColor;
    // The revision rises even when the new colour equals the old one; nothing is compared first.
    ++m_uiRevision;
}

void NiMaterialProperty::SetDiffuseColor(const NiColor& kColor)
{
    m_kDiffuse = kColor;
    ++m_uiRevision;
}

void NiMaterialProperty::SetSpecularColor(const NiColor& kColor)
{
    m_kSpecular = kColor;
    ++m_uiRevision;
}

void NiMaterialProperty::SetEmittance(const NiColor& kColor)
{
    m_kEmissive = kColor;
    ++m_uiRevision;
}

void NiMaterialProperty::SetShininess(float fShine)
{
    m_fShine = fShine;
    ++m_uiRevision;
}

void NiMaterialProperty::SetAlpha(float fAlpha)
{
    m_fAlpha = fAlpha;
    ++m_uiRevision;
}

NiObject* NiMaterialProperty::CreateClone(CloningProcess& kCloning)
{
    NiMaterialProperty* pkClone = new NiMaterialProperty;
    // The constructor has already given the clone a fresh index, so only the values are copied
    // over.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiMaterialProperty::CopyMembers(NiMaterialProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    // The clone keeps its own index, revision and renderer data.
    pkDest->m_kAmbient = m_kAmbient;
    pkDest->m_kDiffuse = m_kDiffuse;
    pkDest->m_kSpecular = m_kSpecular;
    pkDest->m_kEmissive = m_kEmissive;
    pkDest->m_fShine = m_fShine;
    pkDest->m_fAlpha = m_fAlpha;
}

void NiMaterialProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    // This order is the stream layout and must stay in step with SaveBinary, base part first.
    NiReadColor(kStream, m_kAmbient);
    NiReadColor(kStream, m_kDiffuse);
    NiReadColor(kStream, m_kSpecular);
    NiReadColor(kStream, m_kEmissive);
    kStream.ReadValue(m_fShine);
    kStream.ReadValue(m_fAlpha);
}

void NiMaterialProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiMaterialProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiMaterialProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    NiWriteColor(kStream, m_kAmbient);
    NiWriteColor(kStream, m_kDiffuse);
    NiWriteColor(kStream, m_kSpecular);
    NiWriteColor(kStream, m_kEmissive);
    kStream.WriteValue(m_fShine);
    kStream.WriteValue(m_fAlpha);
}

bool NiMaterialProperty::IsEqual(NiObject* pkObject)
{
    if (!NiProperty::IsEqual(pkObject))
        return false;
    NiMaterialProperty* pkOther = static_cast<NiMaterialProperty*>(pkObject);
    // Exact float comparison, without tolerance. Index, revision and renderer data are left out,
    // since they differ between materials that look the same.
    return m_kAmbient == pkOther->m_kAmbient && m_kDiffuse == pkOther->m_kDiffuse &&
           m_kSpecular == pkOther->m_kSpecular && m_kEmissive == pkOther->m_kEmissive &&
           m_fShine == pkOther->m_fShine && m_fAlpha == pkOther->m_fAlpha;
}

void NiMaterialProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiMaterialProperty::ms_RTTI.GetName()));
    pkStrings->Add(m_kAmbient.FormatViewerString("m_amb"));
    pkStrings->Add(m_kDiffuse.FormatViewerString("m_diff"));
    pkStrings->Add(m_kSpecular.FormatViewerString("m_spec"));
    pkStrings->Add(m_kEmissive.FormatViewerString("m_emit"));
    pkStrings->Add(FormatViewerFloat("m_fShine", m_fShine));
    pkStrings->Add(FormatViewerFloat("m_fAlpha", m_fAlpha));
}
