#pragma once
// Vertex weights of old files: read (and dropped) only so that such files load; named objects
// drop these objects after loading, and saving writes an empty block.
#include "engine/main/NiExtraData.h"

class NiVertWeightsExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiVertWeightsExtraData() = default;
    ~NiVertWeightsExtraData() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};
