/*
 * Resolves names to scene objects, first from a hash map and then by a search under the scene
 * root, whose hits are added to the map. Streaming stores the root and the map's entries as links.
 * Cloning takes two steps: CreateClone makes an empty palette, and ProcessClone later fills it
 * with the clones of the indexed objects. The palette keeps none of these objects alive, so its
 * pointers are valid only while the scene graph holds them.
 */
#include "engine/main/NiDefaultAVObjectPalette.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiDefaultAVObjectPalette, NiAVObjectPalette);
NiImplementCreateObject(NiDefaultAVObjectPalette)

    NiDefaultAVObjectPalette::NiDefaultAVObjectPalette(NiAVObject* pkScene)
    : m_kHash(37, true), m_pkScene(pkScene)
{
}

NiDefaultAVObjectPalette::~NiDefaultAVObjectPalette() = default;

// A cached entry wins over the scene, even if the object has since been renamed. A failed search
// is not remembered, so the next call for that name searches the graph again.
NiAVObject* NiDefaultAVObjectPalette::GetAVObject(const char* pcName)
{
    NiAVObject* pkObject = nullptr;
    if (m_kHash.GetAt(pcName, pkObject))
        return pkObject;
    if (m_pkScene)
    {
        pkObject = m_pkScene->GetObjectByName(pcName);
        if (pkObject)
        {
            SetAVObject(pcName, pkObject);
            return pkObject;
        }
    }
    return nullptr;
}

// Null never enters the map: it removes the name here, and LoadBinary skips null links. A stored
// entry therefore always has an object.
void NiDefaultAVObjectPalette::SetAVObject(const char* pcName, NiAVObject* pkObject)
{
    if (!pkObject)
        m_kHash.RemoveAt(pcName);
    else
        m_kHash.SetAt(pcName, pkObject);
}

// Entries already in the map stay and still answer before the new root is searched.
void NiDefaultAVObjectPalette::SetScene(NiAVObject* pkScene)
{
    m_pkScene = pkScene;
}

NiAVObject* NiDefaultAVObjectPalette::GetScene() const
{
    return m_pkScene;
}

// ---- streaming -----------------------------------------------------------------------------

void NiDefaultAVObjectPalette::LoadBinary(NifStream& kStream)
{
    NiAVObjectPalette::LoadBinary(kStream);

    NiObject* pkRoot = kStream.ReadLinkedObject();
    m_pkScene = NiDynamicCast(NiAVObject, pkRoot);
    // A null root is accepted; only a linked object of another kind is reported.
    if (pkRoot && !m_pkScene)
        kStream.ReportBadData("an object palette's root is not a scene object");

    // Each entry is at least a name length and a link id.
    uint32_t uiCount = 0;
    kStream.ReadCount(uiCount, 2 * sizeof(uint32_t));
    for (uint32_t i = 0; i < uiCount && !kStream.HasLoadFailed(); ++i)
    {
        // Name and link are both read before either is judged, so that skipping an entry leaves
        // the stream at the start of the next one.
        std::unique_ptr<char[]> spName = kStream.ReadString();
        NiObject* pkLinked = kStream.ReadLinkedObject();
        NiAVObject* pkObject = NiDynamicCast(NiAVObject, pkLinked);
        if (pkLinked && !pkObject)
        {
            kStream.ReportBadData("an object palette entry is not a scene object");
            continue;
        }
        // An entry without a name or with a null link is dropped, so the map can end up smaller
        // than the stored count.
        if (spName && pkObject)
            m_kHash.SetAt(spName.get(), pkObject);
    }
}

void NiDefaultAVObjectPalette::LinkObject(NifStream& kStream)
{
    NiAVObjectPalette::LinkObject(kStream);
}

bool NiDefaultAVObjectPalette::RegisterStreamables(NifStream& kStream)
{
    return NiAVObjectPalette::RegisterStreamables(kStream);
}

void NiDefaultAVObjectPalette::SaveBinary(NifStream& kStream)
{
    NiAVObjectPalette::SaveBinary(kStream);
    // The order must match LoadBinary: root link, entry count, then a name and a link for each
    // entry.
    kStream.SaveLinkID(m_pkScene);
    kStream.WriteValue(m_kHash.GetCount());
    for (NiTMapIterator pos = m_kHash.GetFirstPos(); pos;)
    {
        const char* pcName = nullptr;
        NiAVObject* pkObject = nullptr;
        m_kHash.GetNext(pos, pcName, pkObject);
        kStream.WriteString(pcName);
        kStream.SaveLinkID(pkObject);
    }
}

// ---- cloning, equality, viewer -------------------------------------------------------------

NiObject* NiDefaultAVObjectPalette::CreateClone(CloningProcess& kCloning)
{
    // The clone starts with no root and an empty map, since the clones of the objects may not
    // exist yet. ProcessClone fills both in.
    NiDefaultAVObjectPalette* pkClone = new NiDefaultAVObjectPalette;
    NiObject::CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Runs on the original, not on the clone, and finds its counterpart through the clone map.
void NiDefaultAVObjectPalette::ProcessClone(CloningProcess& kCloning)
{
    NiAVObjectPalette::ProcessClone(kCloning);

    NiObject* pkCloneObject = nullptr;
    kCloning.GetCloneMap().GetAt(this, pkCloneObject);
    NiDefaultAVObjectPalette* pkClone = NiDynamicCast(NiDefaultAVObjectPalette, pkCloneObject);
    if (!pkClone)
        return;

    // If the root was not part of the cloning, the clone's root stays null and it can answer only
    // from its map.
    NiObject* pkRootClone = nullptr;
    if (m_pkScene && kCloning.GetCloneMap().GetAt(m_pkScene, pkRootClone))
        pkClone->m_pkScene = NiDynamicCast(NiAVObject, pkRootClone);

    for (NiTMapIterator pos = m_kHash.GetFirstPos(); pos;)
    {
        const char* pcName = nullptr;
        NiAVObject* pkObject = nullptr;
        m_kHash.GetNext(pos, pcName, pkObject);
        NiObject* pkObjectClone = nullptr;
        // Objects that were not cloned are left out, so the clone does not point into the original
        // graph: of three entries with two cloned objects, two are carried over.
        if (kCloning.GetCloneMap().GetAt(pkObject, pkObjectClone))
            pkClone->SetAVObject(pcName, NiDynamicCast(NiAVObject, pkObjectClone));
    }
}

bool NiDefaultAVObjectPalette::IsEqual(NiObject* pkObject)
{
    if (!NiAVObjectPalette::IsEqual(pkObject))
        return false;
    NiDefaultAVObjectPalette* pkOther = static_cast<NiDefaultAVObjectPalette*>(pkObject);
    if (m_kHash.GetCount() != pkOther->m_kHash.GetCount())
        return false;
    // Names are matched, not pointers, because two equal graphs consist of different objects.
    for (NiTMapIterator pos = m_kHash.GetFirstPos(); pos;)
    {
        const char* pcName = nullptr;
        NiAVObject* pkEntry = nullptr;
        m_kHash.GetNext(pos, pcName, pkEntry);
        if (!pkOther->GetAVObject(pcName))
            return false;
    }
    return true;
}

void NiDefaultAVObjectPalette::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAVObjectPalette::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiDefaultAVObjectPalette::ms_RTTI.GetName()));
}
