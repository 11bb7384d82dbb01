/*
 * Ties a collision object to the scene object it belongs to, and keeps that link through
 * attaching, saving and loading. SetSceneObject sets both directions, while LinkObject restores
 * only this side.
 */
#include "engine/main/NiCollisionObject.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiCollisionObject, NiObject);

NiCollisionObject::NiCollisionObject(NiAVObject* pkSceneObject)
{
    if (pkSceneObject)
        NiCollisionObject::SetSceneObject(pkSceneObject);
}

NiCollisionObject::~NiCollisionObject() = default;

void NiCollisionObject::SetSceneObject(NiAVObject* pkSceneObject)
{
    m_pkSceneObject = pkSceneObject;
    // The member is stored first, and the test skips the call when the scene object already points
    // here, so the two setters cannot keep calling each other.
    if (pkSceneObject && pkSceneObject->GetCollisionObject() != this)
        pkSceneObject->SetCollisionObject(this);
}

// Old bounding volumes and flags are ignored at this level.
void NiCollisionObject::ConvertOldBoundingVolume(const OldBoundingVolume&) {}

void NiCollisionObject::ConvertOldFlags(uint32_t, uint32_t) {}

void NiCollisionObject::CopyMembers(NiCollisionObject* pkDest, CloningProcess& kCloning)
{
    // The scene object is not copied, so a clone has to be attached separately.
    NiObject::CopyMembers(pkDest, kCloning);
}

void NiCollisionObject::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    kStream.ReadLinkID();
}

void NiCollisionObject::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    // Assigned directly, so the scene object's own pointer is not touched during linking.
    m_pkSceneObject = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiCollisionObject::RegisterStreamables(NifStream& kStream)
{
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    // Registering the scene object lets SaveBinary refer to it by link ID.
    if (m_pkSceneObject)
        m_pkSceneObject->RegisterStreamables(kStream);
    return true;
}

void NiCollisionObject::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.SaveLinkID(m_pkSceneObject);
}

bool NiCollisionObject::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // Two collision objects without scene objects are taken as equal too.
    return m_pkSceneObject || !static_cast<NiCollisionObject*>(pkObject)->m_pkSceneObject;
}

void NiCollisionObject::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiCollisionObject::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerPointer("m_pkSceneObject", m_pkSceneObject));
}
