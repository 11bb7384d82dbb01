#pragma once
// The top-level object of animation files before 4.1.0.3: its extra data hold the text keys and
// the target names, its controller chain the keyframe controllers, pair by pair. It is read,
// never written, and turned into an NiSequence (NiSequence::LoadFromStream).
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObjectNET.h"

class NiSequenceStreamHelper : public NiObjectNET
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiSequenceStreamHelper();
    ~NiSequenceStreamHelper() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiSequenceStreamHelper> NiSequenceStreamHelperPtr;
