#include "engine/main/NiObject.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"

#include <cstring>

NiImplementRootRTTI(NiObject);

NiObject::~NiObject() = default;

NiObject* NiObject::CreateClone(CloningProcess&)
{
    return this;
}

void NiObject::LoadBinary(NifStream&)
{
    // TODO: files from 5.0.0.6 up to 10.1.0.113 carry a u32 block id here; read it and hand
    // the stream's block of that index to SetBlock once NifStream exists.
}

void NiObject::LinkObject(NifStream&) {}

bool NiObject::RegisterStreamables(NifStream&)
{
    // TODO: register the object with the stream (NifStream::RegisterObject) and return its
    // answer once NifStream exists.
    return true;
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
    ProcessClone(kCloning);
    return pkClone;
}

NiObject* NiObject::GetOrCreateClone(CloningProcess& kCloning)
{
    NiObject* pkClone = nullptr;
    if (kCloning.GetCloneMap().GetAt(this, pkClone))
        return pkClone;
    return CreateClone(kCloning);
}

void NiObject::CopyMembers(NiObject* pkDest, CloningProcess& kCloning)
{
    kCloning.GetCloneMap().SetAt(this, pkDest);
}
