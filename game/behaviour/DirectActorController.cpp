/*
 * Steers an actor from the keys held at each tick. LoadSettings has to run first, because it sizes
 * and fills the key tables and subscribes to the ticks. OnEvent then finds the actor, has
 * AnimationForKeys translate the keys, and splits steering codes into a heading change, a run mode
 * and a plain walk before it orders the animation.
 */
#include "game/behaviour/DirectActorController.h"

#include "game/ai/AnimTables.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/construction/BuildTools.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include "platform/win32/WindowMessages.h"

#include <utility>

namespace
{
constexpr int32_t kStand = 110, kTurnLeft = 111, kTurnRight = 112, kWalkLeft = 113, kWalk = 114,
                  kWalkRight = 115, kWalkBack = 116, kFight = 117, kRunLeft = 120, kRun = 121,
                  kRunRight = 122, kSideWalkLeft = 127, kSideWalkRight = 128, kJumpUp = 146,
                  kDead = 200, kRest = 202, kPreen = 206, kCopulate = 218;

constexpr int32_t kNumpad0 = platform::VK_NUMPAD0, kShiftKey = platform::VK_SHIFT,
                  kCtrlKey = platform::VK_CONTROL, kPeriodKey = platform::VK_OEM_PERIOD;

// The plain table's keys: the keypad steers, the number row plays actions.
constexpr std::pair<int32_t, int32_t> kPlainKeys[] = {
    {kNumpad0 + 0, kSideWalkLeft},
    {kNumpad0 + 1, kTurnLeft},
    {kNumpad0 + 2, kWalkBack},
    {kNumpad0 + 3, kTurnRight},
    {kNumpad0 + 4, kWalkLeft},
    {kNumpad0 + 5, kWalk},
    {kNumpad0 + 6, kWalkRight},
    {kNumpad0 + 7, kRunLeft},
    {kNumpad0 + 8, kRun},
    {kNumpad0 + 9, kRunRight},
    {static_cast<int32_t>(platform::VK_DECIMAL), kSideWalkRight},
    {'1', kJumpUp},
    {'2', kFight},
    {'3', 212},
    {'4', 201},
    {'5', kRest},
    {'6', kPreen},
    {'7', 129},
    {'8', 203},
    {'9', kCopulate},
};
} // namespace

bool DirectActorController::LoadSettings()
{
    // A second read of the settings must not leave a second subscription behind.
    Unsubscribe();
    SubscribeTicks(1);
    // Gives each table its full size as well as its zeros. The entries below are written by index,
    // which would run past the end of an empty vector.
    for (std::vector<int32_t>& table : m_KeyTables)
        table.assign(kKeyTableSize, 0);
    for (const auto& [key, animation] : kPlainKeys)
        m_KeyTables[Plain][static_cast<size_t>(key)] = animation;
    return true;
}

int32_t DirectActorController::AnimationForKeys(const std::vector<int32_t>& heldKeys) const
{
    if (heldKeys.empty())
        return 0;
    Table table = Plain;
    // The loop runs to the end of the list, so the modifier pressed last picks the table: Shift
    // followed by Ctrl selects Ctrl.
    for (int32_t key : heldKeys)
    {
        if (key == kShiftKey)
            table = Shift;
        else if (key == kCtrlKey)
            table = Ctrl;
        else if (key == kPeriodKey)
            table = Period;
    }
    // Earlier keys matter only as modifiers. Holding keypad 5 and then 4 looks up 4 alone and
    // gives the walk to the left, 113.
    const int32_t key = heldKeys.back();
    const std::vector<int32_t>& entries = m_KeyTables[table];
    if (key < 0 || static_cast<size_t>(key) >= entries.size())
        return 0;
    return entries[static_cast<size_t>(key)];
}

bool DirectActorController::OnEvent(const ObjectPtr& object, const EventData&)
{
    // While a build tool is active, the held keys do not steer the actor.
    if (!BuildTools::GetToolName().empty())
        return false;
    ObjectPtr actor = GetInteractor(object);
    if (actor && navvar::GetBool(*actor, MOUNTED))
        actor = GetInteractor(actor);
    if (!actor || !navvar::GetBool(*actor, ACTOR))
        return false;
    GameObject& a = *actor;

    int32_t animation = AnimationForKeys(EVENTSYSTEM().GetHeldKeys());
    // No key becomes an order to stand, so letting go of the keys ends a walk.
    if (animation == 0)
        animation = kStand;
    float turn = 0.0f;
    bool run = false;
    switch (animation)
    {
    case kWalkLeft:
        turn = -kTurnStep;
        break;
    case kWalkRight:
        turn = kTurnStep;
        break;
    case kRunLeft:
        turn = -kTurnStep;
        run = true;
        break;
    case kRunRight:
        turn = kTurnStep;
        run = true;
        break;
    case kRun:
        run = true;
        break;
    default:
        break;
    }
    // Direction and speed are carried by the heading and the run mode, so the steering codes all
    // become a walk. Run left, for example, turns by -0.03, switches running on and asks for 114.
    if (turn != 0.0f || run)
        animation = kWalk;
    // Applied on each tick, even if the animation stays the same, so a held key keeps the actor
    // turning.
    if (turn != 0.0f)
        SetHeading(actor, GetHeading(actor) + turn);
    SetRunMode(actor, run);

    const int32_t target = navvar::GetAnim(a, TARGETANIM);
    if (target == kDead)
        return false;
    // A jump must finish before anything else is asked for.
    if (animation != target &&
        AnimTables::GetAnimType(navvar::GetAnim(a, ANIMATION)) != ANIMTYPE_JUMP)
        StopAt(actor, animation, nullptr, 0);
    return false;
}
