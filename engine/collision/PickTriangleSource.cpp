#include "engine/collision/PickTriangleSource.h"

#include "engine/main/NiAVObject.h"

PickTriangleSource::~PickTriangleSource() = default;

const PickTriangleSource* GetPickTriangleSource(const NiAVObject* pkObject)
{
    return dynamic_cast<const PickTriangleSource*>(pkObject);
}
