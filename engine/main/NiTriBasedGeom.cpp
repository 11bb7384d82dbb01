/*
 * Gives triangle geometry typed access to its model data and turns a triangle number into pointers
 * to its three vertex positions. GetTriData filters the model data by run-time type, and the count
 * and vertex queries go through it, so a missing or foreign data object yields zero or false.
 */
#include "engine/main/NiTriBasedGeom.h"

#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiTriBasedGeom, NiGeometry);

NiTriBasedGeom::NiTriBasedGeom(NiTriBasedGeomData* pkData) : NiGeometry(pkData) {}

NiTriBasedGeom::~NiTriBasedGeom() = default;

NiTriBasedGeomData* NiTriBasedGeom::GetTriData() const
{
    NiGeometryData* pkData = GetModelData();
    return pkData && pkData->IsKindOf(&NiTriBasedGeomData::ms_RTTI)
               ? static_cast<NiTriBasedGeomData*>(pkData)
               : nullptr;
}

uint16_t NiTriBasedGeom::GetTriangleCount() const
{
    NiTriBasedGeomData* pkData = GetTriData();
    return pkData ? pkData->GetTriangleCount() : 0;
}

bool NiTriBasedGeom::GetTriangleVertices(uint16_t usTriangle, NiPoint3*& rpkP0, NiPoint3*& rpkP1,
                                         NiPoint3*& rpkP2) const
{
    rpkP0 = rpkP1 = rpkP2 = nullptr;
    NiTriBasedGeomData* pkData = GetTriData();
    if (!pkData || !pkData->GetVertices() || usTriangle >= pkData->GetTriangleCount())
        return false;
    uint16_t us0, us1, us2;
    pkData->GetTriangleIndices(usTriangle, us0, us1, us2);
    const uint16_t usCount = pkData->GetVertexCount();
    // Checked before the pointer arithmetic: with 4 vertices, index 3 passes and 4 fails. With no
    // vertices, even the base data's 0, 0, 0 is refused.
    if (us0 >= usCount || us1 >= usCount || us2 >= usCount)
        return false;
    NiPoint3* pkVertex = pkData->GetVertices();
    rpkP0 = pkVertex + us0;
    rpkP1 = pkVertex + us1;
    rpkP2 = pkVertex + us2;
    return true;
}

void NiTriBasedGeom::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiGeometry::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriBasedGeom::ms_RTTI.GetName()));
}
