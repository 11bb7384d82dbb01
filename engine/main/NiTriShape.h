#pragma once
// A triangle mesh drawn from NiTriShapeData through the renderer's DoRenderShape.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTriBasedGeom.h"

class NiColorA;
class NiPoint2;

class NiTriShapeData;

class NiTriShape : public NiTriBasedGeom
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiTriShape(NiTriShapeData* pkData);
    // Makes the data from the arrays (taken over) and a triangle list (3 x triangles).
    NiTriShape(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
             NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod,
             uint16_t usTriangles, uint16_t* pusTriList);
    ~NiTriShape() override;

    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiTriShape() = default;
    void CopyMembers(NiTriShape* pkDest, CloningProcess& kCloning);
};

typedef NiPointer<NiTriShape> NiTriShapePtr;
