/*
 * Lets a triangle list keep full-size arrays while a smaller active prefix is used. The inherited
 * fields hold the full counts and two extra fields hold the active ones. GetStripData reports the
 * active triangles, and the inherited normal calculation picks up the active counts through the
 * virtual getters. Changing the triangle list leaves the active counts alone, so a caller that
 * shrinks it must set them too.
 */
#include "engine/main/NiTriShapeDynamicData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>

NiImplementRTTI(NiTriShapeDynamicData, NiTriShapeData);
NiImplementCreateObject(NiTriShapeDynamicData)

    NiTriShapeDynamicData::NiTriShapeDynamicData() = default;

// The base receives the active vertex count but the full triangle count, so the list length
// already covers the whole index array.
NiTriShapeDynamicData::NiTriShapeDynamicData(uint16_t usVertices, NiPoint3* pkVertex,
                                             NiPoint3* pkNormal, NiColorA* pkColor,
                                             NiPoint2* pkTexture, uint16_t usNumTextureSets,
                                             uint16_t usNBTMethod, uint16_t usTriangles,
                                             uint16_t* pusTriList, uint16_t usActiveVertices,
                                             uint16_t usActiveTriangles)
    : NiTriShapeData(usActiveVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets,
                     usNBTMethod, usTriangles, pusTriList),
      m_usActiveVertices(usActiveVertices), m_usActiveTriangles(usActiveTriangles)
{
    // The base computed the bound over the active vertices; now the full count.
    m_usVertices = usVertices;
}

NiTriShapeDynamicData::~NiTriShapeDynamicData() = default;

void NiTriShapeDynamicData::GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                                         const uint16_t*& rpusIndices,
                                         uint32_t& ruiIndexCount) const
{
    rusStrips = 0;
    rpusStripLengths = nullptr;
    rpusIndices = m_pusTriList;
    // The indices start at the head of the list, so just the count shrinks: 10 active triangles
    // out of 100 give 30 indices. The active count is used as stored and must not exceed the
    // triangles in the list.
    ruiIndexCount = 3u * m_usActiveTriangles;
}

void NiTriShapeDynamicData::LoadBinary(NifStream& kStream)
{
    NiTriShapeData::LoadBinary(kStream);
    kStream.ReadValue(m_usActiveVertices);
    kStream.ReadValue(m_usActiveTriangles);
    // Possible only after the base has loaded the full counts. Equal counts are valid and mean
    // that the whole mesh is active.
    if (m_usActiveVertices > m_usVertices || m_usActiveTriangles > m_usTriangles)
        kStream.ReportBadData("active counts beyond the vertex or triangle count");
}

void NiTriShapeDynamicData::LinkObject(NifStream& kStream)
{
    NiTriShapeData::LinkObject(kStream);
}

bool NiTriShapeDynamicData::RegisterStreamables(NifStream& kStream)
{
    return NiTriShapeData::RegisterStreamables(kStream);
}

void NiTriShapeDynamicData::SaveBinary(NifStream& kStream)
{
    NiTriShapeData::SaveBinary(kStream);
    kStream.WriteValue(m_usActiveVertices);
    kStream.WriteValue(m_usActiveTriangles);
}

bool NiTriShapeDynamicData::IsEqual(NiObject* pkObject)
{
    if (!NiTriShapeData::IsEqual(pkObject))
        return false;
    NiTriShapeDynamicData* pkOther = static_cast<NiTriShapeDynamicData*>(pkObject);
    // Two meshes with identical arrays still differ if their active prefixes differ.
    return m_usActiveVertices == pkOther->m_usActiveVertices &&
           m_usActiveTriangles == pkOther->m_usActiveTriangles;
}

void NiTriShapeDynamicData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriShapeData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriShapeDynamicData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usActiveVertices", m_usActiveVertices));
    pkStrings->Add(FormatViewerUShort("m_usActiveTriangles", m_usActiveTriangles));
}
