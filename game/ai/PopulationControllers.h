#pragma once
// The controllers that keep a population of objects alive next to a placed object: a staff
// home employs its staff member ("staffhome"), a service building its worker
// ("serviceemitter"), an animal emitter releases animals, vultures among them
// ("animalemitter"), and a rail home puts the vehicles of its rail on the track ("railhome").
// On each staggered update of the emitting object they count the objects linked to it that
// carry the population's kind flag and, while there are fewer than wanted, create one more
// through the build tools, link it both ways and set it up; the staff home and the service
// building send their worker away again while they are closed. A fifth controller ("serviceai")
// keeps its objects playing the service animation in place.
//
// None of them keeps state: the population is whatever is linked to the emitter, still exists
// and carries the flag, so an object that is destroyed is replaced on a later update. The
// object the player holds for placement is never served.
#include "game/ai/AIController.h"

#include <cstdint>

// What the five have in common: no settings beyond the base ones, nothing to do on stop, and
// every object is welcome and may leave.
class PopulationController : public AIController
{
public:
    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
};

// Keeps one staff member of the home's own item name (folder "staff") while the home is open.
class StaffHomeController : public PopulationController
{
public:
    void UpdateObject(const ObjectPtr& home) override;
};

// Keeps one worker of EMITTERTARGET (folder "special") at the open building, placed in its
// service animation.
class ServiceEmitterController : public PopulationController
{
public:
    void UpdateObject(const ObjectPtr& building) override;
};

// Keeps EMITTERCOUNT adult animals of EMITTERTARGET; all of one emitter have the sex of its
// id's parity. Vultures come only to a dead animal (or to an emitter that is no animal) and
// start high above the ground or the water.
class AnimalEmitterController : public PopulationController
{
public:
    // How far above the emitter's ground or water surface a vulture starts.
    static constexpr float kVultureHeight = 2000.0f;

    void UpdateObject(const ObjectPtr& emitter) override;
};

// Keeps EMITTERCOUNT vehicles of EMITTERTARGET on the home's rail.
class RailHomeController : public PopulationController
{
public:
    void UpdateObject(const ObjectPtr& home) override;
};

// Keeps asking its objects for the service animation in place; an object playing animation
// 311 is left to play it for its first 1.4 seconds.
class ServiceAIController : public PopulationController
{
public:
    static constexpr int32_t kServiceAnim = 440;
    static constexpr int32_t kUndisturbedAnim = 311;
    // Seconds of move time kUndisturbedAnim is left alone.
    static constexpr float kUndisturbedTime = 1.4f;

    void UpdateObject(const ObjectPtr& object) override;
};
