#pragma once
// What the animal, visitor and vehicle machines share while an actor walks or drives: the
// collision queries' area for one tick handler, the reading of the navigation's progress, the
// squared distance of two mesh positions, the way from stretch to stretch of a passage or
// track, and a dead actor's decay.
#include <cstdint>
#include <memory>

class GameObject;
struct cPosition;

namespace actorwalk
{
// Hands the actor's area of influence to the collision system for the queries of one tick
// handler and takes it back when the handler ends.
class CollisionQueryScope
{
public:
    explicit CollisionQueryScope(const GameObject& actor);
    ~CollisionQueryScope();
    CollisionQueryScope(const CollisionQueryScope&) = delete;
    CollisionQueryScope& operator=(const CollisionQueryScope&) = delete;
};

// What the walking states do with the navigation's answers.
enum class Progress
{
    Lost,         // the order is no longer valid
    Replanned,    // the target was missed and a new path was found
    NotReplanned, // the target was missed and no new path was found
    Walking,
    Arrived,
};

Progress CheckWalk(const std::shared_ptr<GameObject>& actor);

// The squared distance of two positions' x and y. The differences of two 32-bit coordinates
// need 33 bits and their squares 66, so the sum is taken in double: it never wraps, so a far
// target on a large map is never judged near.
double SquaredDistance(const cPosition& a, const cPosition& b);

// The door through which a building or a door is reached: a building's first linked door, a
// door itself, none for anything else.
std::shared_ptr<GameObject> DoorOf(const std::shared_ptr<GameObject>& object);
// The walk to the place from which the actor passes the door (into the building from outside,
// out of it from inside), to open it there; door is set when the walk starts.
bool GoThroughDoor(const std::shared_ptr<GameObject>& actor,
                   const std::shared_ptr<GameObject>& doorObject, bool& door);

// The jamb at the actor's end of a stretch: the first linked jamb, unless it lies on the other
// side (IsInFront of the stretch differs) and a second one exists, which is then taken. False
// when the stretch has two jambs and both lie on the other side. A single jamb counts on either
// side. lastLookup is the id the last jamb lookup answered: the second jamb's when it was looked
// up (0 when there is none), otherwise the first's (0 without one).
bool JambAtActorsEnd(const std::shared_ptr<GameObject>& stretch,
                     const std::shared_ptr<GameObject>& actor, std::shared_ptr<GameObject>& jamb,
                     uint32_t& lastLookup);

// The actor stands on the stretch's deck: its z is the stretch's z plus its ENTRANCEHEIGHT (0
// without one).
void LiftOnto(GameObject& actor, const GameObject& stretch);

// What a dead actor without a DECAY variable does.
enum class WithoutDecay
{
    Stay,  // it stays where it died (animals, staff, scripted actors)
    Count, // it decays from 0 all the same and is deleted once that reaches the maximum
};
// One update of a dead actor: DECAY grows by DECAYSPEED per game day over the update interval
// until it reaches MAXDECAY (1 without one); then it is set to the maximum and the actor is
// deleted. An actor already at the maximum is left alone.
void Decay(const std::shared_ptr<GameObject>& actor, int32_t interval, WithoutDecay without);
} // namespace actorwalk
