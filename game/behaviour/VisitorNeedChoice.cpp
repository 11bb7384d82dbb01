// The visitor's need choice: what it would do at an object or a place, which pressing need it
// serves next and where, the walk to an object (through the door of a building), the use of
// the interactor of the building it is in, and resting.
#include "game/behaviour/ActorWalk.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/behaviour/VisitorBehaviour.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Finds what a visitor can do about its needs and starts the walk there. ObjectAction and
// PlaceAction rate one need against an object or a position, giving an animation and a score; a
// need goes to one or the other by whether it has an object list. ChooseNeedAction goes through
// the pressing needs and passes object candidates to TryCandidates, which calls GoToObject, or a
// stored position to GoToPlaceAction. The collision system's m_PathQueryFlag is shared state:
// TryCandidates clears it before a try and reads it after a failure, so that a spent path search
// ends the choice.
constexpr NeedCode kNeedRest = NeedCode(10);
constexpr NeedCode kNeedRide = NeedCode(39);
constexpr NeedCode kNeedStroke = NeedCode(41);
constexpr NeedCode kNeedFeedForage = NeedCode(44);
constexpr AnimCode kAnimSwim = AnimCode(134);
constexpr AnimCode kAnimRest = AnimCode(202);
constexpr AnimCode kAnimLitter = AnimCode(407);
constexpr AnimCode kAnimRide = AnimCode(411);
constexpr size_t kCandidates = 4;
constexpr int32_t kMovingConnection = 50;
constexpr float kRestLimit = 0.2f;
constexpr float kRestWaterDepth = 2.0f;
constexpr int32_t kRidingSide = 3;
constexpr float kPi = std::numbers::pi_v<float>;

ObjectPtr FindObject(uint32_t id)
{
    return id == 0 ? nullptr : GAMEOBJECTMANAGER().FindObject(id);
}

cPosition PositionOf(const GameObject& object)
{
    bool found = false;
    const cPosition& position = object.FindCellVariable(POSITION, found);
    return found ? position : cPosition{};
}

// The need's satisfaction; false when the visitor has no "sat" variable for it.
bool Satisfaction(const GameObject& visitor, NeedCode need, float& satisfaction)
{
    bool found = false;
    satisfaction = visitor.FindFloatVariable(NeedTables::GetSatisfactionVariable(need), found);
    return found;
}

// A visitor without the satisfaction variable never has the need pressing; a value equal to the
// threshold counts as pressing.
bool IsPressing(const GameObject& visitor, NeedCode need)
{
    float satisfaction = 0.0f;
    return Satisfaction(visitor, need, satisfaction) &&
           satisfaction <= NeedTables::GetSatisfactionThreshold(need);
}

// The first candidates of a list, copied (a try may change the lists) onto the stack.
struct FirstIds
{
    std::array<uint32_t, kCandidates> ids{};
    size_t count = 0;
};
FirstIds IdList(const GameObject& object, int32_t id)
{
    bool found = false;
    const std::vector<uint32_t>& ids = object.FindIdListVariable(id, found);
    FirstIds first;
    // The smaller of the two sizes: a list of two ids gives count 2, and the ids past count stay
    // 0.
    first.count = std::min(ids.size(), first.ids.size());
    std::copy_n(ids.begin(), first.count, first.ids.begin());
    return first;
}

// The door's building, or the object itself when it is no door; null for a door without one.
// Only looked at: nothing that can destroy objects runs while the pointer is kept.
const GameObject* ServingObject(const ObjectPtr& object)
{
    if (!object || !object->GetBoolVariable(DOOR))
        return object.get();
    const uint32_t building = LinkedObjects::FindFirst(object, BUILDING, 0);
    return building == 0 ? nullptr : GAMEOBJECTMANAGER().PeekObject(building);
}

// The answer has two parts: ANIM_NONE says that the need and the object do not go together, while
// an animation with score 0 says that they do but not now. Callers therefore test both.
AnimCode ObjectAction(const ObjectPtr& visitor, const ObjectPtr& object, NeedCode need,
                      float& score)
{
    score = 0.0f;
    // A need without an object list is answered before the object is looked at: most of the
    // asks (every need of the list, for every object in sight) end here.
    if (need == NEED_NONE || !NeedTables::IsValidNeedCode(need) || !visitor ||
        !NeedCodes::HasObjectList(need))
        return ANIM_NONE;
    const GameObject* target = ServingObject(object);
    if (!target)
        return ANIM_NONE;
    bool found = false;
    const float offer = target->FindFloatVariable(NeedTables::GetOfferVariable(need), found);
    if (!found)
        return ANIM_NONE;
    score = offer;
    if (target->GetBoolVariable(ACTOR) && target->GetBoolVariable(INDOOR))
        score = 0.0f;
    // Only an OPEN variable that exists and is false closes the object; one without it counts as
    // open.
    bool hasOpen = false;
    const bool open = target->FindBoolVariable(OPEN, hasOpen);
    if (hasOpen && !open)
        score = 0.0f;
    const AnimCode animation = NeedTables::GetNeedAnimation(need);
    bool hasDecay = false;
    const float decay = target->FindFloatVariable(DECAY, hasDecay);
    // Decay lowers the score, except for the litter animation, where the score grows with it. With
    // offer 0.8 and decay 0.25 the score is 0.6, for litter 0.2.
    if (hasDecay)
        score *= animation == kAnimLitter ? decay : 1.0f - decay;
    return animation;
}

AnimCode PlaceAction(const ObjectPtr& visitor, const cPosition& position, NeedCode need,
                     float& score)
{
    score = 0.0f;
    // Needs with an object list are refused here, the reverse of the test in ObjectAction, so one
    // need is never served both ways.
    if (!visitor || position.cell < 0 || need == NEED_NONE || !NeedTables::IsValidNeedCode(need) ||
        NeedCodes::HasObjectList(need))
        return ANIM_NONE;
    float least = -1.0f, greatest = -1.0f;
    NeedActionInterface::GetPlaceDepthLimits(visitor, least, greatest);
    // For resting, the visitor's own upper limit gives way to 2.0; the lower one stays.
    if (need == kNeedRest)
        greatest = kRestWaterDepth;
    if (!NeedActionInterface::IsWaterDepthInRange(position, least, greatest))
        return ANIM_NONE;
    score = 1.0f;
    return NeedTables::GetNeedAnimation(need);
}

// ObjectAction for each need of NEEDLIST in list order: the first animation that is not 0.
AnimCode FindAction(const ObjectPtr& visitor, const ObjectPtr& object, float& score)
{
    bool found = false;
    for (const NeedCode need : visitor->FindNeedListVariable(NEEDLIST, found))
    {
        const AnimCode animation = ObjectAction(visitor, object, need, score);
        if (animation != ANIM_NONE)
            return animation;
    }
    // Needed for an empty need list, where no ObjectAction call has set the score.
    score = 0.0f;
    return ANIM_NONE;
}

// Tries the first candidates of a list: each that exists, (when asked) is affordable, serves the
// need with a positive score and lies in reach is walked to. Answers true when a walk started;
// `stop` is set when a failed attempt spent a path search, which ends the search for the tick.
bool TryCandidates(const ObjectPtr& visitor, const FirstIds& first, NeedCode need,
                   bool testAffordability, bool& moving, bool& door, bool& stop)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const std::array<uint32_t, kCandidates>& ids = first.ids;
    const size_t count = first.count;
    for (size_t i = 0; i < count; ++i)
    {
        const ObjectPtr object = FindObject(ids[i]);
        if (!object)
            continue;
        if (testAffordability && !ECOSIM().CanAfford(visitor, object))
            continue;
        float score = 0.0f;
        const AnimCode animation = ObjectAction(visitor, object, need, score);
        // The negated test refuses a NaN score as well.
        if (animation == ANIM_NONE || !(score > 0.0f))
            continue;
        if (!VisitorAIController::IsWithinInfluence(*visitor, PositionOf(*object)))
            continue;
        // Cleared for each try, so that a set flag afterwards can only stem from this one.
        collision.m_PathQueryFlag = false;
        if (visitorai::GoToObject(visitor, object, animation, moving, door))
            return true;
        if (collision.m_PathQueryFlag)
        {
            stop = true;
            return false;
        }
    }
    return false;
}

// Three needs have a second list, of actors, tried after the object list; -1 means that the need
// has none.
int32_t ActorListFor(NeedCode need)
{
    if (need == kNeedStroke)
        return LISTSTROKEACTOR;
    if (need == kNeedRide)
        return LISTRIDEACTOR;
    if (need == kNeedFeedForage)
        return LISTFEEDFORAGEACTOR;
    return -1;
}

} // namespace

AnimCode VisitorAIController::FindObjectAction(const ObjectPtr& actor, const ObjectPtr& object,
                                               float& score)
{
    return NeedActionInterface::FindObjectAction(actor, object, score);
}

AnimCode VisitorAIController::GetObjectAction(const ObjectPtr& actor, const ObjectPtr& object,
                                              NeedCode need, float& score)
{
    return ObjectAction(actor, object, need, score);
}

AnimCode VisitorAIController::FindPlaceAction(const ObjectPtr& actor, const cPosition& position,
                                              float& score)
{
    return NeedActionInterface::FindPlaceAction(actor, position, score);
}

AnimCode VisitorAIController::GetPlaceAction(const ObjectPtr& actor, const cPosition& position,
                                             NeedCode need, float& score)
{
    return PlaceAction(actor, position, need, score);
}

bool VisitorAIController::IsInReach(const ObjectPtr& actor, const cPosition& position)
{
    return actor && IsWithinInfluence(*actor, position);
}

// Compares squares, so no root is needed: with radius 30 the limit is 900, and a position exactly
// at the radius is in reach.
bool VisitorAIController::IsWithinInfluence(const GameObject& visitor, const cPosition& position)
{
    const float radius = navvar::GetFloat(visitor, INFLUENCERADIUS);
    return actorwalk::SquaredDistance(PositionOf(visitor), position) <=
           static_cast<double>(radius * radius);
}

namespace visitorai
{
bool ChooseNeedAction(const ObjectPtr& visitor, NeedCode& need, bool& moving, bool& door)
{
    moving = false;
    door = false;
    if (!visitor)
        return false;
    // Copied, since a try may change the visitor's lists.
    const candidates::NeedListCopy needs(*visitor);
    // Two passes over the same needs: those listed in panels first, then the rest, so an unlisted
    // need gets its turn only after the listed ones were passed over.
    for (const bool listed : {true, false})
    {
        for (size_t k = 0; k < needs.size(); ++k)
        {
            const NeedCode n = needs[k];
            if (n == NEED_NONE || !NeedTables::IsValidNeedCode(n) ||
                NeedTables::IsListedInPanels(n) != listed)
                continue;
            // Set before the pressing test, so after a false answer it names the last need looked
            // at, not a chosen one.
            need = n;
            if (!IsPressing(*visitor, n))
                continue;
            if (NeedCodes::HasObjectList(n))
            {
                bool stop = false;
                // The need's own objects must be affordable; the actor lists further down are
                // tried without that test.
                if (TryCandidates(visitor, IdList(*visitor, NeedTables::GetObjectListVariable(n)),
                                  n, true, moving, door, stop))
                    return true;
                if (stop)
                    return false;
                const int32_t actors = ActorListFor(n);
                if (actors >= 0)
                {
                    if (TryCandidates(visitor, IdList(*visitor, actors), n, false, moving, door,
                                      stop))
                        return true;
                    if (stop)
                        return false;
                }
                continue;
            }
            bool hasPlace = false;
            const cPosition place =
                visitor->FindCellVariable(NeedTables::GetPositionVariable(n), hasPlace);
            if (!hasPlace)
                continue;
            float score = 0.0f;
            // The first suitable place settles the choice: when the walk to it fails, later needs
            // are not tried.
            if (PlaceAction(visitor, place, n, score) != ANIM_NONE && score > 0.0f)
                return GoToPlaceAction(visitor, place, n);
        }
    }
    return false;
}

bool GoToObject(const ObjectPtr& visitor, const ObjectPtr& object, AnimCode animation, bool& moving,
                bool& door)
{
    moving = false;
    door = false;
    if (!visitor || !object)
        return false;
    // Buildings and doors take the way through a door; the animation is not used on this path.
    if (object->GetBoolVariable(BUILDING) || object->GetBoolVariable(DOOR))
        return actorwalk::GoThroughDoor(visitor, actorwalk::DoorOf(object), door);

    float least = -1.0f, greatest = -1.0f;
    GetWaterDepthLimits(visitor, least, greatest);
    // Swimming puts the upper limit back to the starting -1, whatever GetWaterDepthLimits
    // answered.
    if (animation == kAnimSwim)
        greatest = -1.0f;
    bool found = false;
    // Kept as a local copy, because the c_str() pointers passed below are valid only while it
    // lives.
    const std::string context = visitor->FindStringVariable(COLLISIONTYPE, found);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    cPosition place;
    float heading = 0.0f;
    bool placed = false;
    if (animation == kAnimRide && object->GetBoolVariable(ANIMAL))
        placed = collision.FindRidingPlace(place, heading, visitor, object, context.c_str(), 1,
                                           least, greatest, kRidingSide);
    else
    {
        float length = 0.0f;
        placed = collision.FindPlaceForObject(place, heading, length, visitor, object,
                                              context.c_str(), 1, least, greatest);
    }
    if (!placed)
        return false;
    int32_t connection = 0;
    // For an animal or a visitor, GoTo gets connection 50 instead of 0. The flag is set before
    // GoTo answers, so it counts only together with a true result.
    if (object->GetBoolVariable(ANIMAL) || object->GetBoolVariable(VISITOR))
    {
        connection = kMovingConnection;
        moving = true;
    }
    return GoTo(visitor, place, heading, animation, object, connection, true);
}

bool GoToObject(const ObjectPtr& visitor, const ObjectPtr& object, AnimCode animation)
{
    bool moving = false, door = false;
    return GoToObject(visitor, object, animation, moving, door);
}

bool GoToPlaceAction(const ObjectPtr& visitor, const cPosition& place, NeedCode need)
{
    float score = 0.0f;
    // Rated again here, so a direct call such as the one from TryRest gets the same depth check as
    // one from ChooseNeedAction.
    const AnimCode animation = PlaceAction(visitor, place, need, score);
    // The score needs no test: whenever PlaceAction gives an animation, the score is 1.
    if (animation == ANIM_NONE)
        return false;
    return GoTo(visitor, place, -1.0f, animation, nullptr, 0, true);
}

bool UseIndoorInteractor(const ObjectPtr& visitor, const ObjectPtr& interactor)
{
    if (!visitor || !interactor)
        return false;
    float score = 0.0f;
    const AnimCode animation = FindAction(visitor, interactor, score);
    if (animation == ANIM_NONE || !(score > 0.0f))
        return false;
    const NeedCode need = NeedTables::GetAnimationNeed(animation);
    float satisfaction = 0.0f;
    // Refuses only a need known to be satisfied. Unlike in IsPressing, a missing satisfaction
    // variable does not stop the use.
    if (Satisfaction(*visitor, need, satisfaction) &&
        satisfaction > NeedTables::GetSatisfactionThreshold(need))
        return false;
    const cPosition target = interactor->GetBoolVariable(INTERACTINDOORCENTER)
                                 ? PositionOf(*interactor)
                                 : PositionOf(*visitor);
    bool found = false;
    const float turn = interactor->FindVec3Variable(ROTATION, found).z;
    // The first flag that is set wins: reverse, then left, then right. With a rotation of 0, left
    // gives 3π/2 (about 4.71) and right π/2 (about 1.57).
    float heading = turn;
    if (interactor->GetBoolVariable(INTERACTINDOORREVERSE))
        heading = -1.0f;
    else if (interactor->GetBoolVariable(INTERACTINDOORLEFT))
        heading = turn + 3.0f * kPi / 2.0f;
    else if (interactor->GetBoolVariable(INTERACTINDOORRIGHT))
        heading = turn + kPi / 2.0f;
    // GoTo's answer is not passed on: true here means that the request was made.
    GoTo(visitor, target, heading, animation, interactor, 0, true);
    return true;
}

// Rests on the spot when indoors or on dry ground, otherwise walks to the stored rest place. With
// SATREST above 0.2, resting is not considered.
bool TryRest(const ObjectPtr& visitor)
{
    if (!visitor || navvar::GetFloat(*visitor, SATREST) > kRestLimit)
        return false;
    bool found = false;
    // Already resting counts as success without a new request, so the animation is not restarted.
    if (visitor->FindAnimCodeVariable(ANIMATION, found) == kAnimRest)
        return true;
    const NiPoint3 at = visitor->FindVec3Variable(TRANSLATION, found);
    bool dry = visitor->GetBoolVariable(INDOOR);
    // The water depth is asked only outdoors; indoors counts as dry.
    if (!dry)
        dry = WORLD().GetWaterDepthOverGround(at.x, at.y) <= 0.0f;
    if (dry)
    {
        GoTo(visitor, PositionOf(*visitor), -1.0f, kAnimRest, GetInteractor(visitor), 0, true);
        return true;
    }
    const cPosition place =
        visitor->FindCellVariable(NeedTables::GetPositionVariable(kNeedRest), found);
    if (!found || place.cell < 0)
        return false;
    // Once a rest place is known the answer is true: if the walk there fails, WanderRandomly takes
    // over, and it answers true for any visitor that is not null.
    return GoToPlaceAction(visitor, place, kNeedRest) || WanderRandomly(visitor);
}
} // namespace visitorai
