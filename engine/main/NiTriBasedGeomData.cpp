/*
 * Holds the triangle count of a mesh and supplies neutral answers to the virtual queries about
 * triangles, for derived classes to replace with a real index layout. The count is streamed after
 * the geometry data and takes part in comparison.
 */
#include "engine/main/NiTriBasedGeomData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiTriBasedGeomData, NiGeometryData);
NiImplementCreateObject(NiTriBasedGeomData)

    NiTriBasedGeomData::NiTriBasedGeomData() = default;

NiTriBasedGeomData::NiTriBasedGeomData(uint16_t usVertices, NiPoint3* pkVertex,
                                       NiPoint3* pkNormal, NiColorA* pkColor,
                                       NiPoint2* pkTexture, uint16_t usNumTextureSets,
                                       uint16_t usNBTMethod, uint16_t usTriangles)
    : NiGeometryData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets,
                     usNBTMethod),
      m_usTriangles(usTriangles)
{
}

NiTriBasedGeomData::~NiTriBasedGeomData() = default;

// The count passed in is ignored: here the active count is the full count, as the getter below
// returns. A class that draws a prefix overrides both.
void NiTriBasedGeomData::SetActiveTriangleCount(uint16_t) {}

uint16_t NiTriBasedGeomData::GetActiveTriangleCount() const
{
    return m_usTriangles;
}

void NiTriBasedGeomData::GetTriangleIndices(uint16_t, uint16_t& rusI0, uint16_t& rusI1,
                                            uint16_t& rusI2) const
{
    // There are no indices at this level, so the outputs get a defined value instead of staying
    // unset. 0, 0, 0 is a degenerate triangle.
    rusI0 = rusI1 = rusI2 = 0;
}

void NiTriBasedGeomData::GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                                      const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const
{
    rusStrips = 0;
    rpusStripLengths = nullptr;
    rpusIndices = nullptr;
    ruiIndexCount = 0;
}

void NiTriBasedGeomData::LoadBinary(NifStream& kStream)
{
    NiGeometryData::LoadBinary(kStream);
    // Must stay in step with SaveBinary: base data first, then this count. Derived loaders check
    // their index lists against it.
    kStream.ReadValue(m_usTriangles);
}

void NiTriBasedGeomData::LinkObject(NifStream& kStream)
{
    NiGeometryData::LinkObject(kStream);
}

bool NiTriBasedGeomData::RegisterStreamables(NifStream& kStream)
{
    return NiGeometryData::RegisterStreamables(kStream);
}

void NiTriBasedGeomData::SaveBinary(NifStream& kStream)
{
    NiGeometryData::SaveBinary(kStream);
    kStream.WriteValue(m_usTriangles);
}

bool NiTriBasedGeomData::IsEqual(NiObject* pkObject)
{
    if (!NiGeometryData::IsEqual(pkObject))
        return false;
    // The cast does no checking of its own; it relies on the base comparison above having turned
    // down objects of another class.
    return m_usTriangles == static_cast<NiTriBasedGeomData*>(pkObject)->m_usTriangles;
}

void NiTriBasedGeomData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiGeometryData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriBasedGeomData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usTriangles", m_usTriangles));
}
