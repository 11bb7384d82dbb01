/*
 * Keeps a surface's texture maps in two owned tables, m_kMaps for the base, bump, decal and other
 * numbered slots and the optional m_spShaderMaps, where a null entry means no map. LoadBinary
 * queues link counts that LinkObject must consume in exactly the same order, because textures are
 * attached only in that second pass. m_bMultiTexture and m_uiDecals follow from the slots, so code
 * that fills slots directly has to bring them up to date itself. A map may own a texture
 * transform, whose matrix is cached until it is marked dirty.
 */
#include "engine/main/NiTexturingProperty.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

NiImplementRTTI(NiTexturingProperty, NiProperty);
NiImplementCreateObject(NiTexturingProperty)

    const char* NiTexturingProperty::ClampName(uint32_t uiClamp)
{
    // The index works as two flags: 1 wraps T and 2 wraps S, so 3 wraps both. Reordering the names
    // would mislabel stored clamp values.
    static const char* const apc[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T",
                                      "WRAP_S_WRAP_T"};
    return uiClamp < 4 ? apc[uiClamp] : "";
}

const char* NiTexturingProperty::FilterName(uint32_t uiFilter)
{
    static const char* const apc[] = {"FILTER_NEAREST",           "FILTER_BILERP",
                                      "FILTER_TRILERP",           "FILTER_NEAREST_MIPNEAREST",
                                      "FILTER_NEAREST_MIPLERP",   "FILTER_BILERP_MIPNEAREST"};
    return uiFilter < 6 ? apc[uiFilter] : "";
}

// ---- texture transform ----------------------------------------------------------------------

NiTexturingProperty::TextureTransform::TextureTransform(const TexCoord& kTranslate, float fRotate,
                                                        const TexCoord& kScale,
                                                        const TexCoord& kCenter, uint32_t uiMethod)
    : m_kTranslate(kTranslate), m_fRotate(fRotate), m_kScale(kScale), m_kCenter(kCenter),
      m_uiMethod(uiMethod)
{
    GetMatrix();
}

// Returns nine cached floats, row by row: m[0] to m[2] give u, m[3] to m[5] give v, and the last
// row is 0, 0, 1. They are rebuilt only while m_bDirty is set, so code that changes an input must
// set the flag or it gets the old matrix. The pointer refers to the member array and lives no
// longer than the transform.
const float* NiTexturingProperty::TextureTransform::GetMatrix()
{
    if (!m_bDirty)
        return m_afMatrix;
    const float c = std::cos(m_fRotate), s = std::sin(m_fRotate);
    const float tu = m_kTranslate.u, tv = m_kTranslate.v, su = m_kScale.u, sv = m_kScale.v;
    const float cu = m_kCenter.u, cv = m_kCenter.v;
    float* m = m_afMatrix;
    if (m_uiMethod == 0)
    {
        // Scales first, then shifts by translation minus centre, rotates, and adds the centre
        // back. With no rotation, translation (0.25, 0), scale (2, 1) and centre (0.5, 0.5), u
        // becomes 2u - 0.25 + 0.5 = 2u + 0.25, so the scale works from the origin and not from the
        // centre.
        const float du = tu - cu, dv = tv - cv;
        m[0] = c * su;
        m[1] = -s * sv;
        m[2] = du * c - dv * s + cu;
        m[3] = s * su;
        m[4] = c * sv;
        m[5] = du * s + dv * c + cv;
    }
    else if (m_uiMethod == 1)
    {
        // Shifts first, with the u translation negated, then rotates the opposite way to method 0,
        // scales, and adds the centre. The inputs of the example above give e = -0.75, and u
        // becomes 2u + 0.5 - 1.5 = 2u - 1; here the scale works about the centre.
        const float e = -tu - cu, dv = tv - cv;
        m[0] = c * su;
        m[1] = s * su;
        m[2] = cu + su * (e * c + dv * s);
        m[3] = -s * sv;
        m[4] = c * sv;
        m[5] = cv + sv * (dv * c - e * s);
    }
    if (m_uiMethod <= 1)
    {
        m[6] = 0.0f;
        m[7] = 0.0f;
        m[8] = 1.0f;
    }
    m_bDirty = false;
    return m_afMatrix;
}

// Compares the inputs exactly, with no tolerance. The matrix is left out, since it follows from
// the inputs and may be out of date.
bool NiTexturingProperty::TextureTransform::IsEqual(const TextureTransform& k) const
{
    return m_kTranslate == k.m_kTranslate && m_fRotate == k.m_fRotate && m_kScale == k.m_kScale &&
           m_kCenter == k.m_kCenter && m_uiMethod == k.m_uiMethod;
}

// ---- maps -----------------------------------------------------------------------------------

NiTexturingProperty::Map::Map(NiTexture* pkTexture, uint32_t uiClamp, uint32_t uiFilter,
                              uint32_t uiTexCoord, TextureTransform* pkTransform)
    : m_spTexture(pkTexture), m_uiClamp(uiClamp), m_uiFilter(uiFilter), m_uiTexCoord(uiTexCoord),
      m_pkTransform(pkTransform)
{
}

NiTexturingProperty::Map::Map(const Map& kOther)
    : m_spTexture(kOther.m_spTexture), m_uiClamp(kOther.m_uiClamp),
      m_uiFilter(kOther.m_uiFilter), m_uiTexCoord(kOther.m_uiTexCoord), m_sL(kOther.m_sL),
      m_sK(kOther.m_sK)
{
    // Each map owns its transform, so the copy builds a new one from the source's inputs; sharing
    // the pointer would have two maps deleting it. The texture, in contrast, is shared.
    if (const TextureTransform* pk = kOther.m_pkTransform.get())
        m_pkTransform.reset(new TextureTransform(pk->m_kTranslate, pk->m_fRotate, pk->m_kScale,
                                                 pk->m_kCenter, pk->m_uiMethod));
}

NiTexturingProperty::Map::~Map() = default;

NiTexture* NiTexturingProperty::Map::GetTexture() const
{
    return m_spTexture;
}

void NiTexturingProperty::Map::SetTexture(NiTexture* pkTexture)
{
    m_spTexture = pkTexture;
}

void NiTexturingProperty::Map::LoadBinary(NifStream& kStream)
{
    const uint32_t uiVersion = kStream.GetFileVersion();
    kStream.ReadLinkID();
    kStream.ReadValue(m_uiClamp);
    kStream.ReadValue(m_uiFilter);
    kStream.ReadValue(m_uiTexCoord);
    kStream.ReadValue(m_sL);
    kStream.ReadValue(m_sK);
    if (uiVersion < NifStream::MakeVersion(4, 1, 0, 16))
    {
        int16_t sDropped = 0;
        kStream.ReadValue(sDropped);
    }
    m_pkTransform.reset();
    if (uiVersion >= NifStream::MakeVersion(10, 0, 1, 10))
    {
        uint8_t ucHas = 0;
        kStream.ReadValue(ucHas);
        if (ucHas == 1)
        {
            TextureTransform* pk = new TextureTransform;
            kStream.ReadValue(pk->m_kTranslate.u);
            kStream.ReadValue(pk->m_kTranslate.v);
            kStream.ReadValue(pk->m_kScale.u);
            kStream.ReadValue(pk->m_kScale.v);
            kStream.ReadValue(pk->m_fRotate);
            kStream.ReadValue(pk->m_uiMethod);
            kStream.ReadValue(pk->m_kCenter.u);
            kStream.ReadValue(pk->m_kCenter.v);
            // The inputs were set directly, past the constructor, so a matrix cached at
            // construction would no longer match them.
            pk->m_bDirty = true;
            m_pkTransform.reset(pk);
        }
    }
}

// Writes the newest layout LoadBinary knows, with no regard to older versions. The transform's
// fields go out in the order LoadBinary reads them, which is not the order of the constructor's
// parameters.
void NiTexturingProperty::Map::SaveBinary(NifStream& kStream)
{
    kStream.SaveLinkID(m_spTexture);
    kStream.WriteValue(m_uiClamp);
    kStream.WriteValue(m_uiFilter);
    kStream.WriteValue(m_uiTexCoord);
    kStream.WriteValue(m_sL);
    kStream.WriteValue(m_sK);
    kStream.WriteValue(static_cast<uint8_t>(m_pkTransform ? 1 : 0));
    if (const TextureTransform* pk = m_pkTransform.get())
    {
        kStream.WriteValue(pk->m_kTranslate.u);
        kStream.WriteValue(pk->m_kTranslate.v);
        kStream.WriteValue(pk->m_kScale.u);
        kStream.WriteValue(pk->m_kScale.v);
        kStream.WriteValue(pk->m_fRotate);
        kStream.WriteValue(pk->m_uiMethod);
        kStream.WriteValue(pk->m_kCenter.u);
        kStream.WriteValue(pk->m_kCenter.v);
    }
}

bool NiTexturingProperty::Map::IsEqual(const Map& k) const
{
    // With a texture here, its own IsEqual decides, so two distinct texture objects can match;
    // without one, the other map must have none either.
    if (m_spTexture ? !m_spTexture->IsEqual(k.m_spTexture) : k.m_spTexture != nullptr)
        return false;
    if (m_uiClamp != k.m_uiClamp || m_uiFilter != k.m_uiFilter || m_uiTexCoord != k.m_uiTexCoord ||
        m_sL != k.m_sL || m_sK != k.m_sK)
        return false;
    if ((m_pkTransform == nullptr) != (k.m_pkTransform == nullptr))
        return false;
    return !m_pkTransform || m_pkTransform->IsEqual(*k.m_pkTransform);
}

void NiTexturingProperty::BumpMap::LoadBinary(NifStream& kStream)
{
    Map::LoadBinary(kStream);
    kStream.ReadValue(m_fLumaScale);
    kStream.ReadValue(m_fLumaOffset);
    kStream.ReadValue(m_fBumpMat00);
    kStream.ReadValue(m_fBumpMat01);
    kStream.ReadValue(m_fBumpMat10);
    kStream.ReadValue(m_fBumpMat11);
}

void NiTexturingProperty::BumpMap::SaveBinary(NifStream& kStream)
{
    Map::SaveBinary(kStream);
    kStream.WriteValue(m_fLumaScale);
    kStream.WriteValue(m_fLumaOffset);
    kStream.WriteValue(m_fBumpMat00);
    kStream.WriteValue(m_fBumpMat01);
    kStream.WriteValue(m_fBumpMat10);
    kStream.WriteValue(m_fBumpMat11);
}

bool NiTexturingProperty::BumpMap::IsEqual(const Map& kOther) const
{
    if (!Map::IsEqual(kOther))
        return false;
    // The base comparison accepts any kind of map, so the cast is what rejects one that is not a
    // BumpMap.
    const BumpMap* pk = dynamic_cast<const BumpMap*>(&kOther);
    return pk && m_fLumaScale == pk->m_fLumaScale && m_fLumaOffset == pk->m_fLumaOffset &&
           m_fBumpMat00 == pk->m_fBumpMat00 && m_fBumpMat01 == pk->m_fBumpMat01 &&
           m_fBumpMat10 == pk->m_fBumpMat10 && m_fBumpMat11 == pk->m_fBumpMat11;
}

void NiTexturingProperty::ShaderMap::LoadBinary(NifStream& kStream)
{
    Map::LoadBinary(kStream);
    kStream.ReadValue(m_uiID);
}

void NiTexturingProperty::ShaderMap::SaveBinary(NifStream& kStream)
{
    Map::SaveBinary(kStream);
    kStream.WriteValue(m_uiID);
}

bool NiTexturingProperty::ShaderMap::IsEqual(const Map& kOther) const
{
    const ShaderMap* pk = dynamic_cast<const ShaderMap*>(&kOther);
    return pk && Map::IsEqual(kOther) && m_uiID == pk->m_uiID;
}

// ---- property -------------------------------------------------------------------------------

NiTexturingProperty::NiTexturingProperty() : m_kMaps(7, nullptr) {}

NiTexturingProperty::NiTexturingProperty(const char* pcFileName) : NiTexturingProperty()
{
    SetBaseTexture(NiSourceTexture::CreateFromFile(pcFileName, TextureFormatPrefs(), false));
}

NiTexturingProperty::NiTexturingProperty(NiPixelData* pkData) : NiTexturingProperty()
{
    SetBaseTexture(NiSourceTexture::CreateFromPixelData(pkData, TextureFormatPrefs()));
}

NiTexturingProperty::~NiTexturingProperty()
{
    // The property owns its maps, so a map handed to a setter must come from new and must not sit
    // in two slots. Deleting a null entry does nothing.
    for (Map* pkMap : m_kMaps)
        delete pkMap;
    if (m_spShaderMaps)
        for (ShaderMap* pkMap : *m_spShaderMaps)
            delete pkMap;
}

NiTexturingProperty* NiTexturingProperty::GetDefault()
{
    return static_cast<NiTexturingProperty*>(GetDefaultProperty(TEXTURING));
}

// Settles whether a slot other than the base holds a map. A map just stored answers that at once;
// null forces a scan from slot 1, needed after a removal because another slot may still be filled.
// Shader maps do not count.
void NiTexturingProperty::UpdateMultiTexture(Map* pkJustStored)
{
    if (pkJustStored)
    {
        m_bMultiTexture = true;
        return;
    }
    m_bMultiTexture = false;
    for (size_t i = 1; i < m_kMaps.size(); ++i)
        if (m_kMaps[i])
            m_bMultiTexture = true;
}

void NiTexturingProperty::SetMap(uint32_t uiSlot, Map* pkMap)
{
    // The table is not grown here: a slot past the end is ignored and the map stays with the
    // caller. SetDecalMap can extend it.
    if (uiSlot >= m_kMaps.size())
        return;
    m_kMaps[uiSlot] = pkMap;
    if (uiSlot != 0)
        UpdateMultiTexture(pkMap);
}

void NiTexturingProperty::SetBaseTexture(NiTexture* pkTexture)
{
    // The base map is made on demand, so the three base setters work in any order and each keeps
    // what the others set. A null texture still leaves a map in slot 0.
    if (!m_kMaps[0])
        m_kMaps[0] = new Map;
    m_kMaps[0]->SetTexture(pkTexture);
}

void NiTexturingProperty::SetBaseClampMode(uint32_t uiClamp)
{
    if (!m_kMaps[0])
        m_kMaps[0] = new Map;
    m_kMaps[0]->SetClampMode(uiClamp);
}

void NiTexturingProperty::SetBaseFilterMode(uint32_t uiFilter)
{
    if (!m_kMaps[0])
        m_kMaps[0] = new Map;
    m_kMaps[0]->SetFilterMode(uiFilter);
}

void NiTexturingProperty::SetDecalMap(uint32_t uiN, Map* pkMap)
{
    const size_t uiSlot = DECAL_BASE + static_cast<size_t>(uiN);
    if (uiSlot < m_kMaps.size())
    {
        Map* pkOld = m_kMaps[uiSlot];
        // The count changes only when a slot goes from empty to filled or back; replacing one
        // decal with another leaves it alone.
        if (!pkOld && pkMap)
            ++m_uiDecals;
        else if (pkOld && !pkMap)
            --m_uiDecals;
        m_kMaps[uiSlot] = pkMap;
        // The replaced map is deleted, except when the same pointer is stored again, which would
        // leave the slot dangling.
        if (pkOld && pkOld != pkMap)
            delete pkOld;
    }
    else
    {
        if (!pkMap)
            return;
        // Grows just far enough, with null in skipped positions: storing to slot 9 in a table of
        // seven makes ten entries, with 7 and 8 empty.
        m_kMaps.resize(uiSlot + 1, nullptr);
        m_kMaps[uiSlot] = pkMap;
        ++m_uiDecals;
    }
    UpdateMultiTexture(pkMap);
}

NiTexturingProperty::ShaderMap* NiTexturingProperty::GetShaderMap(uint32_t uiN) const
{
    return m_spShaderMaps && uiN < m_spShaderMaps->size() ? (*m_spShaderMaps)[uiN] : nullptr;
}

void NiTexturingProperty::SetShaderMap(uint32_t uiN, ShaderMap* pkMap)
{
    // The table is created on first use. After that, a null inside its range empties the position,
    // while a null past the end does not extend it.
    if (!m_spShaderMaps)
        m_spShaderMaps.reset(new std::vector<ShaderMap*>);
    std::vector<ShaderMap*>& kMaps = *m_spShaderMaps;
    if (uiN < kMaps.size())
    {
        ShaderMap* pkOld = kMaps[uiN];
        kMaps[uiN] = pkMap;
        if (pkOld && pkOld != pkMap)
            delete pkOld;
        return;
    }
    if (!pkMap)
        return;
    kMaps.resize(uiN + 1, nullptr);
    kMaps[uiN] = pkMap;
}

NiObject* NiTexturingProperty::CreateClone(CloningProcess& kCloning)
{
    NiTexturingProperty* pkClone = new NiTexturingProperty;
    NiProperty::CopyMembers(pkClone, kCloning);
    pkClone->m_uiApplyMode = m_uiApplyMode;
    // The decal count and the flag are copied as they stand, because the loop below fills the
    // clone's slots without going through the setters.
    pkClone->m_uiDecals = m_uiDecals;
    pkClone->m_bMultiTexture = m_bMultiTexture;
    pkClone->m_kMaps.resize(std::max(pkClone->m_kMaps.size(), m_kMaps.size()), nullptr);
    for (size_t i = 0; i < m_kMaps.size(); ++i)
    {
        if (!m_kMaps[i])
            continue;
        // The bump slot may hold a plain Map, so the type is checked; copying a BumpMap as a Map
        // would cut off its luma and matrix values.
        if (i == BUMP_INDEX && dynamic_cast<BumpMap*>(m_kMaps[i]))
            pkClone->m_kMaps[i] = new BumpMap(*static_cast<BumpMap*>(m_kMaps[i]));
        else
            pkClone->m_kMaps[i] = new Map(*m_kMaps[i]);
    }
    if (m_spShaderMaps)
    {
        pkClone->m_spShaderMaps.reset(new std::vector<ShaderMap*>(m_spShaderMaps->size(), nullptr));
        for (size_t i = 0; i < m_spShaderMaps->size(); ++i)
            if ((*m_spShaderMaps)[i])
                (*pkClone->m_spShaderMaps)[i] = new ShaderMap(*(*m_spShaderMaps)[i]);
    }
    return pkClone;
}

void NiTexturingProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    // The object may already hold maps. They are deleted and both tables reset before the new data
    // is read, so an early return leaves no dangling pointers.
    for (Map* pkMap : m_kMaps)
        delete pkMap;
    m_kMaps.assign(7, nullptr);
    if (m_spShaderMaps)
        for (ShaderMap* pkMap : *m_spShaderMaps)
            delete pkMap;
    m_spShaderMaps.reset();

    kStream.ReadValue(m_uiApplyMode);
    uint32_t uiCount = 0;
    // Every map position carries at least its has-map value.
    if (!kStream.ReadCount(uiCount, 1))
        return;
    const bool bNoBumpSlot = uiVersion < NifStream::MakeVersion(3, 3, 0, 13);
    m_kMaps.resize(std::max<size_t>(uiCount + (bNoBumpSlot ? 1 : 0), 7), nullptr);
    // This total opens the sequence LinkObject reads back: the number of slots, then a 0 or 1 per
    // slot, then the same for the shader maps.
    kStream.PushLinkCount(bNoBumpSlot ? uiCount + 1 : uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint32_t uiSlot = i;
        // In those old files the entries from BUMP_INDEX on move up one slot, and a zero is queued
        // for the gap so that LinkObject's slot numbers match.
        if (bNoBumpSlot && i >= BUMP_INDEX)
        {
            if (i == BUMP_INDEX)
                kStream.PushLinkCount(0);
            uiSlot = i + 1;
        }
        uint32_t uiHas = 0;
        if (uiVersion < NifStream::MakeVersion(4, 1, 0, 0))
            kStream.ReadValue(uiHas);
        else
        {
            uint8_t ucHas = 0;
            kStream.ReadValue(ucHas);
            uiHas = ucHas;
        }
        kStream.PushLinkCount(uiHas ? 1 : 0);
        if (!uiHas)
            continue;
        Map* pkMap = (uiSlot == BUMP_INDEX) ? new BumpMap : new Map;
        pkMap->LoadBinary(kStream);
        // Stored before the failure check, so that the destructor frees the map even when its load
        // broke off.
        m_kMaps[uiSlot] = pkMap;
        if (kStream.HasLoadFailed())
            return;
    }
    if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 17))
    {
        uint32_t uiShaders = 0;
        if (!kStream.ReadCount(uiShaders, 1))
        {
            // LinkObject asks for a shader count in these versions even after a failed read, so a
            // zero is queued before leaving.
            kStream.PushLinkCount(0);
            return;
        }
        kStream.PushLinkCount(uiShaders);
        if (uiShaders)
            m_spShaderMaps.reset(new std::vector<ShaderMap*>(uiShaders, nullptr));
        for (uint32_t i = 0; i < uiShaders; ++i)
        {
            uint8_t ucHas = 0;
            kStream.ReadValue(ucHas);
            kStream.PushLinkCount(ucHas ? 1 : 0);
            if (!ucHas)
                continue;
            ShaderMap* pkMap = new ShaderMap;
            pkMap->LoadBinary(kStream);
            (*m_spShaderMaps)[i] = pkMap;
            if (kStream.HasLoadFailed())
                return;
        }
    }
    // Null makes it scan the slots that were just filled directly. The decal count is settled in
    // LinkObject.
    UpdateMultiTexture(nullptr);
}

void NiTexturingProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
    const uint32_t uiSlots = kStream.NextLinkCount();
    m_uiDecals = 0;
    for (uint32_t i = 0; i < uiSlots; ++i)
    {
        // A zero means the position stored no map and so no link; resolving one here would take
        // the link of a later map.
        if (kStream.NextLinkCount() == 0)
            continue;
        // The link is taken before the slot is checked, so that the sequence stays in step even if
        // there is no map to receive the texture.
        NiTexture* pkTexture = static_cast<NiTexture*>(kStream.ResolveNextLink(&NiTexture::ms_RTTI));
        if (i < m_kMaps.size() && m_kMaps[i])
        {
            m_kMaps[i]->SetTexture(pkTexture);
            // Slots after BUMP_INDEX count as decals, even when the resolved texture is null.
            if (i > BUMP_INDEX)
                ++m_uiDecals;
        }
    }
    // This must be the same version test as in LoadBinary, or a count that was never queued would
    // be asked for.
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(5, 0, 0, 17))
    {
        const uint32_t uiShaders = kStream.NextLinkCount();
        for (uint32_t i = 0; i < uiShaders; ++i)
        {
            if (kStream.NextLinkCount() == 0)
                continue;
            NiTexture* pkTexture =
                static_cast<NiTexture*>(kStream.ResolveNextLink(&NiTexture::ms_RTTI));
            if (ShaderMap* pkMap = GetShaderMap(i))
                pkMap->SetTexture(pkTexture);
        }
    }
}

bool NiTexturingProperty::RegisterStreamables(NifStream& kStream)
{
    if (!NiProperty::RegisterStreamables(kStream))
        return false;
    // Maps are written inline by SaveBinary, so only the textures they point to are registered.
    for (Map* pkMap : m_kMaps)
        if (pkMap && pkMap->GetTexture())
            pkMap->GetTexture()->RegisterStreamables(kStream);
    if (m_spShaderMaps)
        for (ShaderMap* pkMap : *m_spShaderMaps)
            if (pkMap && pkMap->GetTexture())
                pkMap->GetTexture()->RegisterStreamables(kStream);
    return true;
}

void NiTexturingProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_uiApplyMode);
    kStream.WriteValue(static_cast<uint32_t>(m_kMaps.size()));
    for (Map* pkMap : m_kMaps)
    {
        kStream.WriteValue(static_cast<uint8_t>(pkMap ? 1 : 0));
        if (pkMap)
            pkMap->SaveBinary(kStream);
    }
    kStream.WriteValue(GetShaderMapCount());
    for (uint32_t i = 0; i < GetShaderMapCount(); ++i)
    {
        ShaderMap* pkMap = (*m_spShaderMaps)[i];
        kStream.WriteValue(static_cast<uint8_t>(pkMap ? 1 : 0));
        if (pkMap)
            pkMap->SaveBinary(kStream);
    }
}

bool NiTexturingProperty::IsEqual(NiObject* pkObject)
{
    if (!NiProperty::IsEqual(pkObject))
        return false;
    NiTexturingProperty* pkOther = static_cast<NiTexturingProperty*>(pkObject);
    // Equal sizes are needed before the loop indexes both tables. A table of eight with an empty
    // last slot therefore differs from one of seven.
    if (m_uiApplyMode != pkOther->m_uiApplyMode || m_kMaps.size() != pkOther->m_kMaps.size())
        return false;
    for (size_t i = 0; i < m_kMaps.size(); ++i)
    {
        const Map* pkA = m_kMaps[i];
        const Map* pkB = pkOther->m_kMaps[i];
        if ((pkA == nullptr) != (pkB == nullptr) || (pkA && !pkA->IsEqual(*pkB)))
            return false;
    }
    if ((m_spShaderMaps == nullptr) != (pkOther->m_spShaderMaps == nullptr))
        return false;
    if (!m_spShaderMaps)
        return true;
    if (m_spShaderMaps->size() != pkOther->m_spShaderMaps->size())
        return false;
    for (size_t i = 0; i < m_spShaderMaps->size(); ++i)
    {
        const ShaderMap* pkA = (*m_spShaderMaps)[i];
        const ShaderMap* pkB = (*pkOther->m_spShaderMaps)[i];
        if ((pkA == nullptr) != (pkB == nullptr) || (pkA && !pkA->IsEqual(*pkB)))
            return false;
    }
    return true;
}

namespace
{
char* Line(const char* pcFormat, const char* pcLabel, const char* pcValue)
{
    char ac[160];
    // The format has to take exactly two texts, label first. Output past 159 characters is cut,
    // and the result is a new[] array.
    std::snprintf(ac, sizeof(ac), pcFormat, pcLabel, pcValue);
    char* pc = new char[std::strlen(ac) + 1];
    std::strcpy(pc, ac);
    return pc;
}

void MapLines(NiViewerStringsArray* pkStrings, const NiTexturingProperty::Map& kMap)
{
    pkStrings->Add(FormatViewerPointer("m_spTexture ", kMap.GetTexture()));
    pkStrings->Add(Line("%s = %s", "m_eClamp ", NiTexturingProperty::ClampName(kMap.GetClampMode())));
    pkStrings->Add(
        Line("%s = %s", "m_eFilter ", NiTexturingProperty::FilterName(kMap.GetFilterMode())));
    pkStrings->Add(FormatViewerUnsigned("m_uiTexCoord ", kMap.GetTextureIndex()));
    pkStrings->Add(FormatViewerShort("m_sL", kMap.GetL()));
    pkStrings->Add(FormatViewerShort("m_sK", kMap.GetK()));
}
} // namespace

void NiTexturingProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTexturingProperty::ms_RTTI.GetName()));
    static const char* const apcLabels[] = {"MultiTexture Decal Map", "MultiTexture Dark Map",
                                            "MultiTexture Detail Map", "MultiTexture Gloss Map",
                                            "MultiTexture Glow Map", "MultiTexture Bump Map"};
    for (uint32_t i = 0; i < m_kMaps.size(); ++i)
    {
        const Map* pkMap = m_kMaps[i];
        if (!pkMap)
            continue;
        // Positions from 6 on reuse label 0, so the index printed beside it is what tells them
        // apart.
        pkStrings->Add(FormatViewerUnsigned(i < 6 ? apcLabels[i] : apcLabels[0], i));
        if (i == BUMP_INDEX)
        {
            if (const BumpMap* pkBump = dynamic_cast<const BumpMap*>(pkMap))
            {
                pkStrings->Add(FormatViewerFloat("m_fLumaScale", pkBump->m_fLumaScale));
                pkStrings->Add(FormatViewerFloat("m_fLumaOffset", pkBump->m_fLumaOffset));
                pkStrings->Add(FormatViewerFloat("m_fBumpMat00", pkBump->m_fBumpMat00));
                pkStrings->Add(FormatViewerFloat("m_fBumpMat01", pkBump->m_fBumpMat01));
                pkStrings->Add(FormatViewerFloat("m_fBumpMat10", pkBump->m_fBumpMat10));
                pkStrings->Add(FormatViewerFloat("m_fBumpMat11", pkBump->m_fBumpMat11));
            }
        }
        MapLines(pkStrings, *pkMap);
    }
    for (uint32_t i = 0; i < GetShaderMapCount(); ++i)
    {
        const ShaderMap* pkMap = (*m_spShaderMaps)[i];
        if (!pkMap)
            continue;
        pkStrings->Add(FormatViewerUnsigned("Shader Map", i));
        pkStrings->Add(FormatViewerUnsigned("m_uiID", pkMap->m_uiID));
        MapLines(pkStrings, *pkMap);
    }
}
