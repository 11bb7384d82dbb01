#pragma once
// The need-action interface of the staff, animal and visitor machines: which animation an
// actor would perform with an object or at a place to serve one of its needs. The need
// controllers and the developer commands call it on the machine registered for an actor.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "platform/pathengine/Position.h"

#include <memory>

class GameObject;

namespace need_actions
{
// What NeedActionInterface's place tests keep while a SpotDepthScope lives.
// The depth kept for (x, y). Kept only while a scope lives: a scope's beginning and end
// clear it, and only a look-up within a scope sets it.
struct KeptSpot
{
    int32_t scopes = 0;
    bool kept = false;
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
};
// The limits kept for an actor (no object is made or destroyed while a scope lives, so its
// address tells it); the actor is null outside scopes, for the same reason.
struct KeptLimits
{
    const GameObject* actor = nullptr;
    float least = -1.0f;
    float greatest = -1.0f;
};
} // namespace need_actions

class NeedActionInterface
{
public:
    virtual ~NeedActionInterface() = default;

    // The state machine that answers the actor's need-action questions, chosen by kind:
    // ANIMAL "animalai", VISITOR "visitorai", STAFF the object's name + "ai", BOAT "boatai";
    // null for an actor of no known kind or a registered machine without this interface.
    static NeedActionInterface* ForActor(const GameObject& actor);
    // Where the actor's kind flags lie (null: the actor has no such flag), for a caller that
    // has found them already.
    struct KindFlags
    {
        const bool* animal = nullptr;
        const bool* visitor = nullptr;
        const bool* staff = nullptr;
        const bool* boat = nullptr;
    };
    // ForActor, reading the flags through the pointers given instead of looking them up.
    static NeedActionInterface* ForActor(const GameObject& actor, const KindFlags& flags);

    // GetObjectAction for each need of the actor's NEEDLIST in list order (0 is passed over, a
    // code outside the need table is dropped with a console entry); the first non-zero
    // animation answers. Otherwise 0, with score 0.
    virtual AnimCode FindObjectAction(const std::shared_ptr<GameObject>& actor,
                                      const std::shared_ptr<GameObject>& object, float& score);
    // The animation the actor would perform with the object to serve the need, with how
    // urgent or worthwhile it is (callers act only on scores above 0); 0 for none.
    virtual AnimCode GetObjectAction(const std::shared_ptr<GameObject>& actor,
                                     const std::shared_ptr<GameObject>& object, NeedCode need,
                                     float& score) = 0;
    // As FindObjectAction for a path-finding position.
    virtual AnimCode FindPlaceAction(const std::shared_ptr<GameObject>& actor,
                                     const cPosition& position, float& score);
    virtual AnimCode GetPlaceAction(const std::shared_ptr<GameObject>& actor,
                                    const cPosition& position, NeedCode need, float& score) = 0;
    // Whether the position (its x and y) lies within the actor's area of influence.
    virtual bool IsInReach(const std::shared_ptr<GameObject>& actor, const cPosition& position) = 0;

    // The water test of the place actions: whether the water depth at the position lies
    // strictly between least and greatest (a bound below 0 is none; with neither bound the
    // depth is not looked at), as the collision system's range test answers it. The kept depth
    // is answered here, so that the place actions' repeated questions make no call.
    static bool IsWaterDepthInRange(const cPosition& position, float least, float greatest)
    {
        if (least < 0.0f && greatest < 0.0f)
            return true;
        const float x = static_cast<float>(position.x);
        const float y = static_cast<float>(position.y);
        const KeptSpot& spot = s_Spot;
        if (spot.kept && spot.x == x && spot.y == y)
            return CollisionSystemImpl::IsDepthInRange(spot.depth, least, greatest);
        return LookUpWaterDepthInRange(x, y, least, greatest);
    }

    // The actor's water-depth limits for a place action, as GetWaterDepthLimits answers them;
    // the kept limits are answered here.
    static void GetPlaceDepthLimits(const std::shared_ptr<GameObject>& actor, float& least,
                                    float& greatest)
    {
        const KeptLimits& kept = s_Limits;
        if (kept.actor && kept.actor == actor.get())
        {
            least = kept.least;
            greatest = kept.greatest;
            return;
        }
        LookUpPlaceDepthLimits(actor, least, greatest);
    }

    // While a SpotDepthScope lives, IsWaterDepthInRange keeps the depth of the last position it
    // looked at, and GetPlaceDepthLimits the limits of the last actor it was asked about: the
    // place update asks about each place need of an actor at the actor's own position, one
    // after another. Only for code that makes and destroys no object and changes no ground, no
    // water and none of the actor's variables the limits come from while the scope lives; what
    // is kept is forgotten when a scope begins or ends.
    class SpotDepthScope
    {
    public:
        SpotDepthScope();
        ~SpotDepthScope();
        SpotDepthScope(const SpotDepthScope&) = delete;
        SpotDepthScope& operator=(const SpotDepthScope&) = delete;
    };

private:
    using KeptSpot = need_actions::KeptSpot;
    using KeptLimits = need_actions::KeptLimits;
    static inline KeptSpot s_Spot{};
    static inline KeptLimits s_Limits{};

    // The look-ups behind the two tests above, keeping what they find while a scope lives.
    static bool LookUpWaterDepthInRange(float x, float y, float least, float greatest);
    static void LookUpPlaceDepthLimits(const std::shared_ptr<GameObject>& actor, float& least,
                                       float& greatest);
};
