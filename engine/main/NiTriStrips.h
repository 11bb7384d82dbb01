#pragma once
// A triangle mesh drawn from NiTriStripsData through the renderer's DoRenderTristrips.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTriBasedGeom.h"

class NiColorA;
class NiPoint2;

class NiTriStripsData;

class NiTriStrips : public NiTriBasedGeom
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiTriStrips(NiTriStripsData* pkData);
    // Makes the data from the arrays (taken over) and strip lengths and lists.
    NiTriStrips(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
             NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod,
             uint16_t usTriangles, uint16_t usStrips, uint16_t* pusStripLengths, uint16_t* pusStripLists);
    ~NiTriStrips() override;

    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiTriStrips() = default;
    void CopyMembers(NiTriStrips* pkDest, CloningProcess& kCloning);
};

typedef NiPointer<NiTriStrips> NiTriStripsPtr;
