#include "engine/main/NiGeometryData.h"

#include "engine/main/NiRenderer.h"

NiImplementRTTI(NiGeometryData, NiObject);

NiGeometryData::NiGeometryData() = default;

NiGeometryData::~NiGeometryData()
{
    NiRenderer::RemoveGeometryData(this);
}

bool NiGeometryData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiGeometryData* pkOther = static_cast<NiGeometryData*>(pkObject);
    return m_usVertices == pkOther->m_usVertices && m_kBound == pkOther->m_kBound;
}
