#pragma once
// What the animal and visitor machines share while an actor walks: the collision queries'
// area for one tick handler, the reading of the navigation's progress and the squared
// distance of two mesh positions.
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
} // namespace actorwalk
