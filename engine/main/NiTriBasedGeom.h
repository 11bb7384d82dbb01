#pragma once
// Base of the triangle meshes (lists and strips): adds the enumeration of a triangle's vertex
// positions.
#include "engine/main/NiGeometry.h"

class NiTriBasedGeomData;

class NiTriBasedGeom : public NiGeometry
{
    NiDeclareRTTI

        public : ~NiTriBasedGeom() override;

    NiTriBasedGeomData* GetTriData() const;
    uint16_t GetTriangleCount() const;
    // Pointers into the position array for triangle usTriangle; false (nulls) when the data
    // has no positions or the triangle does not exist.
    virtual bool GetTriangleVertices(uint16_t usTriangle, NiPoint3*& rpkP0, NiPoint3*& rpkP1,
                                     NiPoint3*& rpkP2) const;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiTriBasedGeom() = default;
    explicit NiTriBasedGeom(NiTriBasedGeomData* pkData);
};

typedef NiPointer<NiTriBasedGeom> NiTriBasedGeomPtr;
