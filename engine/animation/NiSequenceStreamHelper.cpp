/*
 * Supplies the type's registration with the class registry and forwards loading, linking,
 * registering, saving and comparison unchanged to NiObjectNET. The class adds no data, so its
 * block in a file is exactly an NiObjectNET block.
 */
#include "engine/animation/NiSequenceStreamHelper.h"

#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiSequenceStreamHelper, NiObjectNET);
NiImplementCreateObject(NiSequenceStreamHelper)

NiSequenceStreamHelper::NiSequenceStreamHelper() = default;

NiSequenceStreamHelper::~NiSequenceStreamHelper() = default;

NiObject* NiSequenceStreamHelper::CreateClone(CloningProcess& kCloning)
{
    NiSequenceStreamHelper* pkClone = new NiSequenceStreamHelper;
    // The inherited CopyMembers completes the clone, as there is no member beyond the NiObjectNET
    // part.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiSequenceStreamHelper::LoadBinary(NifStream& kStream)
{
    NiObjectNET::LoadBinary(kStream);
}

void NiSequenceStreamHelper::LinkObject(NifStream& kStream)
{
    NiObjectNET::LinkObject(kStream);
}

bool NiSequenceStreamHelper::RegisterStreamables(NifStream& kStream)
{
    return NiObjectNET::RegisterStreamables(kStream);
}

void NiSequenceStreamHelper::SaveBinary(NifStream& kStream)
{
    NiObjectNET::SaveBinary(kStream);
}

bool NiSequenceStreamHelper::IsEqual(NiObject* pkObject)
{
    return NiObjectNET::IsEqual(pkObject);
}

void NiSequenceStreamHelper::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObjectNET::GetViewerStrings(pkStrings);
    // Added after the base strings, so the title follows the inherited entries.
    pkStrings->Add(FormatViewerTitle(NiSequenceStreamHelper::ms_RTTI.GetName()));
}
