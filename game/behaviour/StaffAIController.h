#pragma once
// The staff members' state machine, shared by the seven trades; each trade derives from it and
// is registered under its own name, the class itself never.
// TODO: only the work area of a staff member's home that the AI system's developer commands and
// the need controllers use; the machine's states and jobs come with the staff state machine.
// The home is the first linked object: its POSITION and INFLUENCEOFFSET give the centre and its
// INFLUENCERADIUS the radius.
#include "game/behaviour/StateMachine.h"

#include "platform/pathengine/Position.h"

#include <memory>

class GameObject;

class StaffAIController : public StateMachine
{
public:
    // The influence centre of the staff member's home on the path-finding mesh; cell -1
    // without a home or off the mesh.
    static cPosition GetInfluenceCentre(const std::shared_ptr<GameObject>& staff);
    // The home's INFLUENCERADIUS; 0 without a home.
    static float GetInfluenceRadius(const std::shared_ptr<GameObject>& staff);
};
