#pragma once
// Maps names to the scene objects of one scene graph, so that animation data finds the
// objects it drives by name without searching the graph each time.
#include "engine/main/NiObject.h"

class NiAVObject;

class NiAVObjectPalette : public NiObject
{
    NiDeclareRTTI

        public : ~NiAVObjectPalette() override;

    virtual NiAVObject* GetAVObject(const char* pcName) = 0;
    virtual void SetAVObject(const char* pcName, NiAVObject* pkObject) = 0;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiAVObjectPalette();
};

typedef NiPointer<NiAVObjectPalette> NiAVObjectPalettePtr;
