#pragma once
// The animal age controller ("animalage") ages the animals: each update adds the elapsed ticks
// to LIFECOUNT and to a running pregnancy (GESTATIONCOUNT), posts "riskdieofsenility" once when
// the animal comes within 30 days of its life expectancy, and keeps its appearance (MORPHSTATE,
// MORPHSCALE, MORPHTIMESCALE) in step with its life stage: egg, young and growing, female or
// male, mutant, or decaying body. It never kills: the death rules ask IsOlderThanAgeDead.
//
// The static tests read only the animal's variables and the calendar's ticks per day. A day has
// ticksPerDay ticks, a month 30 days, a year 360 days.
#include "game/ai/AIController.h"

#include <cstdint>
#include <memory>

class AnimalAgeController : public AIController
{
public:
    // Appearance states kept in MORPHSTATE.
    enum : int32_t
    {
        kMorphPlain = 0,
        kMorphFemale = 1,
        kMorphMale = 2,
        kMorphDecayed = 3,
        kMorphEgg = 4,
        kMorphYoung = 5,
        kMorphMutant = 6,
    };
    static constexpr int32_t kDeadState = 18;

    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;

    // AISTATE is the dead state, or the object has no AISTATE at all.
    static bool IsDeadState(const ObjectPtr& object);
    // GESTATIONCOUNT is not -1 (an absent one reads as 0: pregnant).
    static bool IsGestating(const ObjectPtr& object);
    static void StartGestation(const ObjectPtr& object);
    static void EndGestation(const ObjectPtr& object);
    // Adds the ticks to a running pregnancy (GESTATIONCOUNT 0 or above).
    static void AdvanceGestation(const ObjectPtr& object, int64_t ticks);
    static bool IsOlderThanAgeDead(const ObjectPtr& object);
    // Whole days left of the pregnancy, never below 0.
    static int32_t GetGestationDaysLeft(const ObjectPtr& object);
    // Whole days left in the egg, 0 once hatched or without an egg stage.
    static int32_t GetHatchDaysLeft(const ObjectPtr& object);
    static bool IsWithinHatchDuration(const ObjectPtr& object);
    static bool IsYoungerThanHalfAgeAbility(const ObjectPtr& object);
    static bool IsYoungerThanAgeAbility(const ObjectPtr& object);
    // Brings MORPHSTATE, MORPHSCALE and MORPHTIMESCALE in step with the life stage, counts a
    // birth and posts "hatch" or "mutant" when an egg hatches, and rebuilds the animal's graphics
    // and collision shape when its size class changed.
    static void UpdateMorphState(const ObjectPtr& object);
};
