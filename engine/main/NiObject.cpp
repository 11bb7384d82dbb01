/*
 * Supplies the root behaviour that derived classes extend: most hooks do nothing, and the rest
 * handle type comparison, stream registration and cloning. A clone is made in two passes sharing
 * one CloningProcess: CreateClone copies and CopyMembers records source and copy in the clone map,
 * then ProcessClone visits the source objects. GetOrCreateClone reads that map, so an object
 * referenced twice is copied once.
 */
#include "engine/main/NiObject.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstring>

NiImplementRootRTTI(NiObject);

NiObject::~NiObject() = default;

NiObject* NiObject::CreateClone(CloningProcess&)
{
    return this;
}

void NiObject::LoadBinary(NifStream& kStream)
{
    // Files from 5.0.0.6 up to 10.1.0.113 carry the object's geometry block id here.
    const uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= MakeNifVersion(5, 0, 0, 6) && uiVersion <= MakeNifVersion(10, 1, 0, 113))
        SetBlock(kStream.ReadBlock());
}

void NiObject::LinkObject(NifStream&) {}

bool NiObject::RegisterStreamables(NifStream& kStream)
{
    return kStream.RegisterObject(this);
}

void NiObject::SaveBinary(NifStream&) {}

bool NiObject::IsEqual(NiObject* pkObject)
{
    return pkObject && std::strcmp(GetRTTI()->GetName(), pkObject->GetRTTI()->GetName()) == 0;
}

void NiObject::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    pkStrings->Add(FormatViewerTitle(ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerPointer("this", this));
    pkStrings->Add(FormatViewerUnsigned("m_uiRefCount", GetRefCount()));
}

void NiObject::GetDetailViewerStrings(NiViewerStringsArray*) {}

// Marks the source object, not its clone, as processed.
void NiObject::ProcessClone(CloningProcess& kCloning)
{
    kCloning.GetProcessMap().SetAt(this, true);
}

void NiObject::PostLinkObject(NifStream&) {}

uint32_t NiObject::GetBlockAllocationSize() const
{
    return 0;
}

GeometryDataBlock* NiObject::GetBlock() const
{
    return nullptr;
}

void NiObject::SetBlock(GeometryDataBlock*) {}

NiObject* NiObject::Clone()
{
    CloningProcess kCloning;
    return Clone(kCloning);
}

NiObject* NiObject::Clone(CloningProcess& kCloning)
{
    NiObject* pkClone = CreateClone(kCloning);
    // This must follow CreateClone: redirecting a reference needs the clone map to be filled
    // already.
    ProcessClone(kCloning);
    return pkClone;
}

NiObject* NiObject::GetOrCreateClone(CloningProcess& kCloning)
{
    NiObject* pkClone = nullptr;
    // A hit returns the earlier clone, so references to a shared object stay shared among the
    // copies.
    if (kCloning.GetCloneMap().GetAt(this, pkClone))
        return pkClone;
    return CreateClone(kCloning);
}

void NiObject::CopyMembers(NiObject* pkDest, CloningProcess& kCloning)
{
    kCloning.GetCloneMap().SetAt(this, pkDest);
}
