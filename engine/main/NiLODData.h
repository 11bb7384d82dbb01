#pragma once
// The abstract level-of-detail record of an NiLODNode: picks a child index from the camera at
// culling time.
#include "engine/main/NiObject.h"

#include <cstdint>

class NiCamera;
class NiLODNode;

class NiLODData : public NiObject
{
    NiDeclareRTTI

        public : ~NiLODData() override;

    // The level for the camera, -1 for none.
    virtual int32_t GetLODLevel(const NiCamera& kCamera, NiLODNode* pkNode) = 0;
    // Brings the world-space values up to date with the node's world transform.
    virtual void UpdateWorldData(NiLODNode* pkNode) = 0;
    // A new record with the same stored and world values.
    virtual NiLODData* Duplicate() const = 0;
    // The index for a forced level.
    virtual int32_t GetLODIndex(int32_t iLevel) const = 0;

    // Accepts any other record; subclasses compare their own fields when the classes match.
    bool IsEqual(NiObject* pkObject) override;

protected:
    NiLODData();
};

typedef NiPointer<NiLODData> NiLODDataPtr;
