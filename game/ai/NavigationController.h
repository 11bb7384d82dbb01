#pragma once
// The navigation controller ("navigation") moves every actor. The behaviours only set targets
// through the requests (NavigationRequests.h); on each update of an object this controller
// advances MOVETIME and runs one navigation step: it chooses how the object moves (along its
// path, turning on the spot, walking freely, jumping, flying, swimming, diving, riding, or
// driven by an animation path), moves it and switches its animation. All navigation state
// lives in the object's variables; the controller keeps none.
#include "game/ai/AIController.h"

class NavigationController : public AIController
{
public:
    bool LoadSettings() override;
    void OnStop() override {}
    // An object attached while animation-controlled starts its animation path at once.
    bool OnObjectAdded(const ObjectPtr& object) override;
    bool OnObjectRemoved(const ObjectPtr& object) override;
    // AdvanceMoveTime, then NavigateObject.
    void UpdateObject(const ObjectPtr& object) override;

    // The setting "adjustanimtargetdeviation" (process-wide; true by default), read by the
    // animation-controlled motion.
    static bool GetAdjustAnimTargetDeviation();
    static void SetAdjustAnimTargetDeviation(bool on);
};

// MOVETIME += the AI system's seconds per tick; asks memory, without waiting, for what the
// navigation step that follows reads first.
void AdvanceMoveTime(const std::shared_ptr<GameObject>& object);
// One navigation step of the object.
void NavigateObject(const std::shared_ptr<GameObject>& object);
