#pragma once
// The influence area of an actor's first linked object (its home, the object that emitted it):
// a point relative to the home's POSITION (INFLUENCEOFFSET) and a radius around it
// (INFLUENCERADIUS). The first linked object is entry 0 of LINKEDOBJECTS, whatever its flags.
#include "platform/pathengine/Position.h"

#include <memory>

class GameObject;

class InfluenceArea
{
public:
    // The mesh position of the home's influence point; cell -1 when the first linked object
    // does not exist (or the point lies off the mesh).
    static cPosition GetInfluencePosition(const std::shared_ptr<GameObject>& object);
    // The home's INFLUENCERADIUS; 0 without an existing first linked object or the variable.
    static float GetInfluenceRadius(const std::shared_ptr<GameObject>& object);
};
