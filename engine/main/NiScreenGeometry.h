#pragma once
// Flat 2D elements drawn in screen space as an ordinary triangle list; its data is an
// NiScreenGeometryData whose RebuildArrays callers run after changing elements.
#include "engine/main/NiTriShape.h"

class NiScreenGeometryData;

class NiScreenGeometry : public NiTriShape
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiScreenGeometry(NiScreenGeometryData* pkData);
    ~NiScreenGeometry() override;

    NiScreenGeometryData* GetScreenData() const;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiScreenGeometry() = default;
};

typedef NiPointer<NiScreenGeometry> NiScreenGeometryPtr;
