#pragma once
// The decay controllers age objects such as dung, rubbish and food remains:
//   "decay"         DecayController: raises DECAY towards MAXDECAY (1 without one);
//   "decaydestroy"  DecayDestroyController: raises DECAY to 1 and then deletes the object,
//                   a hundred times faster for dung in the rain and at once for a soluble
//                   object under water;
//   "decayanim"     DecayAnimController: lets the appearance follow: TIME := DECAY.
// DECAYSPEED is the decay per game day; one update covers `interval` ticks. An object without
// DECAY is left alone by all three.
#include "game/ai/AIController.h"

class DecayController : public AIController
{
public:
    void UpdateObject(const ObjectPtr& object) override;
};

class DecayDestroyController : public AIController
{
public:
    void UpdateObject(const ObjectPtr& object) override;
};

class DecayAnimController : public AIController
{
public:
    void UpdateObject(const ObjectPtr& object) override;
};
