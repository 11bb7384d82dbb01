#pragma once
// Movement orders and their progress tests. An order stores its target (position, heading to
// face, animation to play, interactor) in the object's navigation variables and, where the
// object has to walk, the path the collision system finds; a refused order stores nothing.
// The tests answer what the behaviours ask every tick: busy, arrived, stuck, interactor gone.
#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>
#include <string>

class GameObject;

// Orders.
bool GoTo(const std::shared_ptr<GameObject>& object, const cPosition& target, float targetDir,
          int32_t targetAnim, const std::shared_ptr<GameObject>& interactor, int32_t interactorDiff,
          bool exact);
bool GoToNearestFree(const std::shared_ptr<GameObject>& object, cPosition target, float range,
                     float targetDir, int32_t targetAnim, bool exact);
bool FleeFrom(const std::shared_ptr<GameObject>& object, const cPosition& from, float distance);
void StopAt(const std::shared_ptr<GameObject>& object, int32_t targetAnim,
            const std::shared_ptr<GameObject>& interactor, int32_t interactorDiff);
void StopMoving(const std::shared_ptr<GameObject>& object);
bool WalkInDirection(const std::shared_ptr<GameObject>& object, float heading, int32_t anim,
                     const std::shared_ptr<GameObject>& interactor, int32_t interactorDiff);
bool ReplanPath(const std::shared_ptr<GameObject>& object);
void ClearPath(const std::shared_ptr<GameObject>& object);

// Tests.
bool HasNavigationPath(const GameObject& object); // a stored path of more than one point
bool IsAtTarget(const std::shared_ptr<GameObject>& object);
bool IsNavigating(const std::shared_ptr<GameObject>& object);
bool IsTargetMissed(const std::shared_ptr<GameObject>& object);
bool HasArrived(const std::shared_ptr<GameObject>& object);
bool IsInteractorInPlace(const std::shared_ptr<GameObject>& object);
bool IsNavigationTaskValid(const std::shared_ptr<GameObject>& object);
// The interactor: for the ids -1 to -7 the cell object of that kind in the cell of
// INTERACTORPOS, else the object of INTERACTORID; null when there is none.
std::shared_ptr<GameObject> GetInteractor(const std::shared_ptr<GameObject>& object);
// The same interactor without taking a reference to it, for tests that only look at it: the
// pointer holds until the object is destroyed.
GameObject* PeekInteractor(const GameObject& object);
// The cell-object kind an interactor id names (-1 kind 2, -2 3, -3 4, -4 5, -5 1, -6 6, -7 7);
// 0 for any other id.
int32_t InteractorIdToCellKind(int32_t id);

// The collision context a navigation query names: none (null kind) or a context name, and
// whether the object's own context is used.
struct NavigationContext
{
    bool none = true;
    bool own = false;
    std::string name;
    const char* Kind() const { return none ? nullptr : name.c_str(); }
};
// The context rules of the requests: none indoors (when testIndoor) or while jumping (when
// testJump); "wvisitor" with WAYMODE (when testWay); "wanimal" with WATERMODE; else
// COLLISIONTYPE. The own context is used when a name is and the object is no visitor.
NavigationContext ChooseNavigationContext(const GameObject& object, bool testIndoor, bool testWay,
                                          bool testJump);
// Replaces the object's path by a curved one when its SMOOTHMODE is set.
void SmoothPath(const std::shared_ptr<GameObject>& object, const NavigationContext& context);
