/*
 * Holds a polygon for the screen, with optional texture coordinates and colours, together with a
 * render property state of its own. The constructors create that state, and the other methods use
 * it without a null test. Drawing hands the state to the renderer and then the polygon. Loading
 * takes two steps: LoadBinary reads the arrays and the property link IDs, and LinkObject later
 * turns those IDs into properties.
 */
#include "engine/main/NiScreenPolygon.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/RenderPropertyState.h"

#include <algorithm>
#include <cstring>

NiImplementRTTI(NiScreenPolygon, NiObject);
NiImplementCreateObject(NiScreenPolygon)

    NiScreenPolygon::NiScreenPolygon()
    : m_spPropertyState(new RenderPropertyState)
{
}

// Copies the arrays, so the caller keeps its own. A null pointer or a count of 0 leaves the
// matching array absent, and the other methods take a null array to mean just that.
NiScreenPolygon::NiScreenPolygon(uint16_t usVertices, const NiPoint3* pkVertex,
                                 const NiPoint2* pkTexture, const NiColorA* pkColor)
    : m_spPropertyState(new RenderPropertyState), m_usVertices(usVertices)
{
    if (usVertices && pkVertex)
    {
        m_pkVertex.reset(new NiPoint3[usVertices]);
        std::copy(pkVertex, pkVertex + usVertices, m_pkVertex.get());
    }
    if (usVertices && pkTexture)
    {
        m_pkTexture.reset(new NiPoint2[usVertices]);
        std::copy(pkTexture, pkTexture + usVertices, m_pkTexture.get());
    }
    if (usVertices && pkColor)
    {
        m_pkColor.reset(new NiColorA[usVertices]);
        std::copy(pkColor, pkColor + usVertices, m_pkColor.get());
    }
}

NiScreenPolygon::~NiScreenPolygon()
{
    // The renderer is told first, while the polygon is still whole, so that it can drop its
    // reference to it.
    NiRenderer::RemoveScreenPolygon(this);
    m_spPropertyState = nullptr;
}

RenderPropertyState* NiScreenPolygon::GetPropertyState() const
{
    return m_spPropertyState;
}

void NiScreenPolygon::AttachProperty(NiProperty* pkProperty)
{
    if (pkProperty)
        m_spPropertyState->SetProperty(pkProperty);
}

// Searches by pointer, so an equal but separate property stays attached. A match is replaced by
// the default of its type, not by null; a property that is not attached changes nothing.
void NiScreenPolygon::DetachProperty(NiProperty* pkProperty)
{
    if (!pkProperty)
        return;
    for (uint32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
    {
        if (m_spPropertyState->GetProperty(t) == pkProperty)
            m_spPropertyState->SetProperty(NiProperty::GetDefaultProperty(t));
    }
}

void NiScreenPolygon::Draw(NiRenderer* pkRenderer)
{
    if (!pkRenderer)
        return;
    // Both states must be set before the polygon is rendered. The null effect state replaces
    // whatever the previously drawn object left current.
    pkRenderer->SetCurrentPropertyState(m_spPropertyState);
    pkRenderer->SetCurrentEffectState(nullptr);
    pkRenderer->RenderScreenPolygon(this);
}

NiObject* NiScreenPolygon::CreateClone(CloningProcess& kCloning)
{
    // The constructor already duplicates the arrays, which leaves the base members and the
    // property state to CopyMembers.
    NiScreenPolygon* pkClone =
        new NiScreenPolygon(m_usVertices, m_pkVertex.get(), m_pkTexture.get(), m_pkColor.get());
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Assigns the contents of the state to the state object the destination already has, so the two
// polygons do not share one and attaching to the clone leaves the original alone. The arrays are
// not copied here.
void NiScreenPolygon::CopyMembers(NiScreenPolygon* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    *pkDest->m_spPropertyState = *m_spPropertyState;
}

namespace
{
bool ReadPresence(NifStream& kStream)
{
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(4, 1, 0, 0))
    {
        uint8_t uc = 0;
        kStream.ReadValue(uc);
        return uc != 0;
    }
    uint32_t ui = 0;
    kStream.ReadValue(ui);
    return ui != 0;
}
} // namespace

void NiScreenPolygon::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_pkVertex.reset();
    m_pkTexture.reset();
    m_pkColor.reset();
    m_uiLinkedProperties = 0;
    kStream.ReadValue(m_usVertices);
    const uint32_t n = m_usVertices;
    // A point is three floats, so 4 vertices need 48 bytes. This is tested before allocating, and
    // on failure the count returns to 0 to agree with the arrays, which were just reset.
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(n, 12))
    {
        kStream.ReportBadData("screen polygon vertices beyond the block");
        m_usVertices = 0;
        return;
    }
    if (n)
    {
        m_pkVertex.reset(new NiPoint3[n]);
        kStream.ReadValues(reinterpret_cast<float*>(m_pkVertex.get()), 3 * n);
    }
    // The flag is in the stream even for a polygon without vertices, so it must be read before n
    // is tested; swapping the operands would skip it.
    if (ReadPresence(kStream) && n)
    {
        m_pkTexture.reset(new NiPoint2[n]);
        kStream.ReadValues(reinterpret_cast<float*>(m_pkTexture.get()), 2 * n);
    }
    if (ReadPresence(kStream) && n)
    {
        m_pkColor.reset(new NiColorA[n]);
        kStream.ReadValues(reinterpret_cast<float*>(m_pkColor.get()), 4 * n);
    }
    // Only IDs can be read at this point; LinkObject resolves them once the objects are available.
    kStream.ReadLinkIDList();
}

void NiScreenPolygon::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // Resolving moves on to the next ID, so it is done for each link. One that gives null
        // leaves the current property in place.
        NiObject* pkObject = kStream.ResolveNextLink(&NiProperty::ms_RTTI);
        if (pkObject)
            m_spPropertyState->SetProperty(static_cast<NiProperty*>(pkObject));
    }
}

bool NiScreenPolygon::RegisterStreamables(NifStream& kStream)
{
    // A false from the base ends the walk before the properties are visited.
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    for (uint32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
        if (NiProperty* pk = m_spPropertyState->GetProperty(t))
            pk->RegisterStreamables(kStream);
    return true;
}

void NiScreenPolygon::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(m_usVertices);
    // Vertices have no presence flag, so the reader expects m_usVertices points in any case.
    // Without an array n is 0 and zero points are written in their place, which keeps the
    // following fields aligned.
    const uint32_t n = m_pkVertex ? m_usVertices : 0;
    for (uint32_t i = 0; i < m_usVertices; ++i)
        kStream.WritePoint3(i < n ? m_pkVertex[i] : NiPoint3::ZERO);
    kStream.WriteValue(static_cast<uint8_t>(m_pkTexture ? 1 : 0));
    if (m_pkTexture)
        kStream.WriteValues(reinterpret_cast<const float*>(m_pkTexture.get()), 2u * m_usVertices);
    kStream.WriteValue(static_cast<uint8_t>(m_pkColor ? 1 : 0));
    if (m_pkColor)
        kStream.WriteValues(reinterpret_cast<const float*>(m_pkColor.get()), 4u * m_usVertices);
    // The link list has a fixed length with one entry for each property type; LoadBinary reads the
    // count and the IDs together.
    kStream.WriteValue(static_cast<uint32_t>(NiProperty::MAX_TYPES));
    for (uint32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
        kStream.SaveLinkID(m_spPropertyState->GetProperty(t));
}

bool NiScreenPolygon::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiScreenPolygon* pkOther = static_cast<NiScreenPolygon*>(pkObject);
    if (m_usVertices != pkOther->m_usVertices)
        return false;
    // Treats two absent arrays as equal and compares present ones byte by byte; the sizes below
    // are 12 bytes for a point, 8 for a coordinate pair and 16 for a colour.
    auto kSame = [](const void* pA, const void* pB, size_t uiBytes)
    {
        if ((pA == nullptr) != (pB == nullptr))
            return false;
        return !pA || std::memcmp(pA, pB, uiBytes) == 0;
    };
    if (!kSame(m_pkVertex.get(), pkOther->m_pkVertex.get(), 12u * m_usVertices) ||
        !kSame(m_pkTexture.get(), pkOther->m_pkTexture.get(), 8u * m_usVertices) ||
        !kSame(m_pkColor.get(), pkOther->m_pkColor.get(), 16u * m_usVertices))
        return false;
    // The same property objects, or (after a file round trip or a copy) equal ones.
    for (uint32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
    {
        NiProperty* pkA = m_spPropertyState->GetProperty(t);
        NiProperty* pkB = pkOther->m_spPropertyState->GetProperty(t);
        if (pkA != pkB && (!pkA || !pkB || !pkA->IsEqual(pkB)))
            return false;
    }
    return true;
}

void NiScreenPolygon::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiScreenPolygon::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usVertices", m_usVertices));
    // The arrays are shown by address, not by content, so a null here tells that the polygon has
    // no such array.
    pkStrings->Add(FormatViewerPointer("m_pkVertex", m_pkVertex.get()));
    pkStrings->Add(FormatViewerPointer("m_pkTexture", m_pkTexture.get()));
    pkStrings->Add(FormatViewerPointer("m_pkColor", m_pkColor.get()));
    for (uint32_t t = 0; t < NiProperty::MAX_TYPES; ++t)
        if (NiProperty* pk = m_spPropertyState->GetProperty(t))
            pkStrings->Add(FormatViewerPointer(pk->GetRTTI()->GetName(), pk));
}
