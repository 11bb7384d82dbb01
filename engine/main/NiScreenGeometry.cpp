/*
 * Ties a triangle shape to screen element data, adding no state of its own: streaming, linking and
 * comparison go to the base, and the elements live in the data object.
 */
#include "engine/main/NiScreenGeometry.h"

#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiScreenGeometry, NiTriShape);
NiImplementCreateObject(NiScreenGeometry)

    NiScreenGeometry::NiScreenGeometry(NiScreenGeometryData* pkData)
    : NiTriShape(pkData)
{
}

NiScreenGeometry::~NiScreenGeometry() = default;

NiScreenGeometryData* NiScreenGeometry::GetScreenData() const
{
    NiGeometryData* pkData = GetModelData();
    // The shape holds its data through the general geometry type, so the runtime type is checked
    // before the cast; missing data or data of another kind gives null.
    return pkData && pkData->IsKindOf(&NiScreenGeometryData::ms_RTTI)
               ? static_cast<NiScreenGeometryData*>(pkData)
               : nullptr;
}

NiObject* NiScreenGeometry::CreateClone(CloningProcess& kCloning)
{
    NiScreenGeometry* pkClone = new NiScreenGeometry;
    // The clone starts from the protected default constructor, without data; the inherited
    // CopyMembers fills in the rest.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiScreenGeometry::LoadBinary(NifStream& kStream)
{
    NiTriShape::LoadBinary(kStream);
}

void NiScreenGeometry::LinkObject(NifStream& kStream)
{
    NiTriShape::LinkObject(kStream);
}

bool NiScreenGeometry::RegisterStreamables(NifStream& kStream)
{
    return NiTriShape::RegisterStreamables(kStream);
}

void NiScreenGeometry::SaveBinary(NifStream& kStream)
{
    NiTriShape::SaveBinary(kStream);
}

bool NiScreenGeometry::IsEqual(NiObject* pkObject)
{
    return NiTriShape::IsEqual(pkObject);
}

void NiScreenGeometry::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriShape::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiScreenGeometry::ms_RTTI.GetName()));
}
