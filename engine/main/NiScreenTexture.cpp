/*
 * Keeps a list of pixel rectangles and the texturing property that holds their shared texture, and
 * streams, clones and compares the two together. Rectangles are addressed by their position in the
 * list, so an index is good only until an earlier one is removed. Loading takes two steps:
 * LoadBinary reads the rectangles and a link, then LinkObject turns the link into the property.
 */
#include "engine/main/NiScreenTexture.h"

#include "engine/main/NiRenderer.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiScreenTexture, NiObject);
NiImplementCreateObject(NiScreenTexture)

    NiScreenTexture::NiScreenTexture() = default;

NiScreenTexture::NiScreenTexture(NiTexture* pkTexture) : m_spTexProp(new NiTexturingProperty)
{
    // Clamping both directions stops filtering at the texture's border from wrapping round to the
    // opposite edge.
    m_spTexProp->SetBaseTexture(pkTexture);
    m_spTexProp->SetBaseClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T);
    m_spTexProp->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
}

NiScreenTexture::~NiScreenTexture()
{
    NiRenderer::RemoveScreenTexture(this);
    m_spTexProp = nullptr;
}

uint32_t NiScreenTexture::AddNewScreenRect(int16_t sTop, int16_t sLeft, uint16_t usWidth,
                                           uint16_t usHeight, uint16_t usTexTop,
                                           uint16_t usTexLeft, const NiColorA& kColor)
{
    // The values must follow the field order of ScreenRect. Growing the vector may move its
    // elements, so pointers from GetScreenRect do not survive an addition.
    m_kRects.push_back({sTop, sLeft, usWidth, usHeight, usTexTop, usTexLeft, kColor});
    return static_cast<uint32_t>(m_kRects.size() - 1);
}

void NiScreenTexture::RemoveScreenRect(uint32_t uiIndex)
{
    // Later rectangles move down by one: after removing index 1 of three, the former index 2 is
    // index 1. An index beyond the end is ignored.
    if (uiIndex < m_kRects.size())
        m_kRects.erase(m_kRects.begin() + uiIndex);
}

NiScreenTexture::ScreenRect* NiScreenTexture::GetScreenRect(uint32_t uiIndex)
{
    return uiIndex < m_kRects.size() ? &m_kRects[uiIndex] : nullptr;
}

NiTexturingProperty* NiScreenTexture::GetTexturingProperty() const
{
    return m_spTexProp;
}

NiObject* NiScreenTexture::CreateClone(CloningProcess& kCloning)
{
    NiScreenTexture* pkClone = new NiScreenTexture;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiScreenTexture::CopyMembers(NiScreenTexture* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    // The rectangles are copied but the texturing property is shared, so a change to it shows in
    // both objects. The renderer data is left out, and the clone starts with none.
    pkDest->m_kRects = m_kRects;
    pkDest->m_spTexProp = m_spTexProp;
    pkDest->m_usRevisionMask = m_usRevisionMask;
}

void NiScreenTexture::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_kRects.clear();
    uint32_t uiCount = 0;
    // Each record takes 28 bytes, six 16-bit values and a colour of 16 bytes, so three rectangles
    // need 84.
    if (kStream.ReadCount(uiCount, 12 + 16))
    {
        m_kRects.resize(uiCount);
        for (ScreenRect& k : m_kRects)
        {
            uint16_t aus[6] = {0, 0, 0, 0, 0, 0};
            kStream.ReadValues(aus, 6);
            // Top and left are signed but travel as unsigned words: 65526 comes back as -10, a
            // rectangle starting outside the target.
            k.m_sPixTop = static_cast<int16_t>(aus[0]);
            k.m_sPixLeft = static_cast<int16_t>(aus[1]);
            k.m_usPixWidth = aus[2];
            k.m_usPixHeight = aus[3];
            k.m_usTexTop = aus[4];
            k.m_usTexLeft = aus[5];
            kStream.ReadColorA(k.m_kColor);
        }
    }
    // Read even when the count was refused, because LinkObject resolves one link in either case.
    kStream.ReadLinkID();
}

void NiScreenTexture::LinkObject(NifStream& kStream)
{
    // The base resolves its links first, in the order LoadBinary read them.
    NiObject::LinkObject(kStream);
    m_spTexProp = static_cast<NiTexturingProperty*>(
        kStream.ResolveNextLink(&NiTexturingProperty::ms_RTTI));
}

bool NiScreenTexture::RegisterStreamables(NifStream& kStream)
{
    // When the base answers false the property is not visited either.
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    if (m_spTexProp)
        m_spTexProp->RegisterStreamables(kStream);
    return true;
}

void NiScreenTexture::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(static_cast<uint32_t>(m_kRects.size()));
    for (const ScreenRect& k : m_kRects)
    {
        // Same order as LoadBinary reads; the two must change together.
        const uint16_t aus[6] = {static_cast<uint16_t>(k.m_sPixTop),
                                 static_cast<uint16_t>(k.m_sPixLeft), k.m_usPixWidth,
                                 k.m_usPixHeight, k.m_usTexTop, k.m_usTexLeft};
        kStream.WriteValues(aus, 6);
        kStream.WriteColorA(k.m_kColor);
    }
    kStream.SaveLinkID(m_spTexProp);
}

bool NiScreenTexture::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiScreenTexture* pkOther = static_cast<NiScreenTexture*>(pkObject);
    if (m_kRects.size() != pkOther->m_kRects.size())
        return false;
    for (size_t i = 0; i < m_kRects.size(); ++i)
    {
        const ScreenRect& a = m_kRects[i];
        const ScreenRect& b = pkOther->m_kRects[i];
        if (a.m_sPixTop != b.m_sPixTop || a.m_sPixLeft != b.m_sPixLeft ||
            a.m_usPixWidth != b.m_usPixWidth || a.m_usPixHeight != b.m_usPixHeight ||
            a.m_usTexTop != b.m_usTexTop || a.m_usTexLeft != b.m_usTexLeft ||
            a.m_kColor != b.m_kColor)
            return false;
    }
    // One property missing makes the objects unequal, two missing ones match, and two present ones
    // are compared by content. Rectangles must agree in order too; revision mask and renderer data
    // do not count.
    if ((m_spTexProp == nullptr) != (pkOther->m_spTexProp == nullptr))
        return false;
    return !m_spTexProp || m_spTexProp->IsEqual(pkOther->m_spTexProp);
}

void NiScreenTexture::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiScreenTexture::ms_RTTI.GetName()));
}
