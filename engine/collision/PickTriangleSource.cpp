/*
 * Finds the triangle arrays behind a scene object for ray picking. Engine triangle geometry is
 * wrapped in an adapter that forwards each question to its model data; another object is asked by
 * a cast whether it implements the interface itself. The adapter borrows the data and is shared by
 * the calls of one thread, so an answer has to be used up before the next lookup there.
 */
#include "engine/collision/PickTriangleSource.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriBasedGeomData.h"

PickTriangleSource::~PickTriangleSource() = default;

namespace
{
// Answers for triangle geometry (NiTriBasedGeom) from its model data.
class TriBasedGeomSource : public PickTriangleSource
{
public:
    const NiTriBasedGeomData* m_pkData = nullptr;

    uint16_t GetTriangleCount() const override { return m_pkData->GetTriangleCount(); }
    void GetTriangleIndices(uint16_t usTriangle, uint16_t& usI0, uint16_t& usI1,
                            uint16_t& usI2) const override
    {
        m_pkData->GetTriangleIndices(usTriangle, usI0, usI1, usI2);
    }
    uint16_t GetVertexCount() const override { return m_pkData->GetVertexCount(); }
    const NiPoint3* GetVertices() const override { return m_pkData->GetVertices(); }
    const NiPoint3* GetNormals() const override { return m_pkData->GetNormals(); }
    const NiColorA* GetColors() const override { return m_pkData->GetColors(); }
    const float* GetTextureCoordinates() const override
    {
        // Vertex i is read at floats 2 * i and 2 * i + 1, which relies on NiPoint2 being x
        // directly followed by y.
        const NiPoint2* pkSet = m_pkData->GetTextureSet(0);
        return pkSet ? &pkSet->x : nullptr;
    }
};
} // namespace

// The answer for triangle geometry stays valid until the next call on the same thread.
const PickTriangleSource* GetPickTriangleSource(const NiAVObject* pkObject)
{
    if (pkObject && pkObject->IsKindOf(&NiTriBasedGeom::ms_RTTI))
    {
        const NiTriBasedGeomData* pkData = static_cast<const NiTriBasedGeom*>(pkObject)->GetTriData();
        if (!pkData)
            return nullptr;
        thread_local TriBasedGeomSource s_kSource;
        s_kSource.m_pkData = pkData;
        return &s_kSource;
    }
    // A cross-cast to an interface that may be a second base of the object; a null object also
    // ends here and gives null.
    return dynamic_cast<const PickTriangleSource*>(pkObject);
}
