#pragma once
// The texturing property (type code 8): which textures a geometry object is drawn with.
//
// TODO: only the type code and the default instance exist so far, so that every render state
// has its twelve slots. The maps (base, dark, detail, gloss, glow, bump, decal and shader
// maps), the apply mode, the stream block, cloning, comparison, viewer lines and the class
// registration come with the textures.
#include "engine/main/NiProperty.h"

class NiTexturingProperty : public NiProperty
{
    NiDeclareRTTI

        public : NiTexturingProperty();

    uint32_t GetType() const override { return TEXTURING; }
    static NiTexturingProperty* GetDefault();

    NiObject* CreateClone(CloningProcess& kCloning) override;
};

typedef NiPointer<NiTexturingProperty> NiTexturingPropertyPtr;
