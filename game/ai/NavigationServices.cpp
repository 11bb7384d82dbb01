/*
 * Reads and writes navigation values that live in a game object's variables; nothing is kept here
 * between calls. Object pointers may be null and are tested before the navvar helpers dereference
 * them, and those helpers turn a missing variable into a default or a skipped write.
 * GetWaterDepthLimits also reads the need table, so NeedCodes::SetUpTables must have run before it
 * can recognise a diver.
 */
#include "game/ai/NavigationServices.h"

#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedCodes.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/Random.h"

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

// Must match the code of "dive" in the name table of NeedCodes.cpp.
constexpr int32_t kDiveNeed = 7;

void SetMode(const ObjectPtr& object, int32_t id, bool on)
{
    if (object)
        SetBool(*object, id, on);
}

bool GetMode(const ObjectPtr& object, int32_t id)
{
    return object && GetBool(*object, id);
}
} // namespace

#define TAMBER_NAVIGATION_MODE(Name, Key)                                                          \
    void Set##Name##Mode(const ObjectPtr& object, bool on)                                         \
    {                                                                                              \
        SetMode(object, Key, on);                                                                  \
    }                                                                                              \
    bool Get##Name##Mode(const ObjectPtr& object)                                                  \
    {                                                                                              \
        return GetMode(object, Key);                                                               \
    }
TAMBER_NAVIGATION_MODE(Run, RUNMODE)
TAMBER_NAVIGATION_MODE(Fly, FLYMODE)
TAMBER_NAVIGATION_MODE(Avoid, AVOIDMODE)
TAMBER_NAVIGATION_MODE(Smooth, SMOOTHMODE)
TAMBER_NAVIGATION_MODE(Slide, SLIDEMODE)
TAMBER_NAVIGATION_MODE(Way, WAYMODE)
TAMBER_NAVIGATION_MODE(Water, WATERMODE)
TAMBER_NAVIGATION_MODE(Gravity, GRAVITYMODE)
TAMBER_NAVIGATION_MODE(Dive, DIVEMODE)
#undef TAMBER_NAVIGATION_MODE

float GetHeading(const ObjectPtr& object)
{
    return object ? GetVec3(*object, ROTATION).z : 0.0f;
}

void SetHeading(const ObjectPtr& object, float angle)
{
    if (!object)
        return;
    if (NiPoint3* rotation = object->FindVec3Variable(ROTATION))
    {
        rotation->z = angle;
        WrapToPeriod(&rotation->z);
    }
}

float GetJumpHeightOver(const ObjectPtr& jumper, const ObjectPtr& obstacle)
{
    if (!jumper || !obstacle)
        return 0.0f;
    const float m = GetFloat(*jumper, MAXJUMPHEIGHT);
    const float decay = GetFloat(*obstacle, DECAY);
    // With DIMENSION z 1 and DECAY 0.75 this is 0.5, which is raised to a MAXJUMPHEIGHT of 1.5;
    // with DECAY 0 it is 2, too high, and the result is 0. A TRAVERSEHEIGHT is not raised, so 0.8
    // stays 0.8.
    float h = 2.0f * (1.0f - decay) * GetVec3(*obstacle, DIMENSION).z;
    if (obstacle->HasFloatVariable(TRAVERSEHEIGHT))
        h = GetFloat(*obstacle, TRAVERSEHEIGHT);
    else if (h < m)
        h = m;
    return h <= m ? h : 0.0f;
}

void GetWaterDepthLimits(const ObjectPtr& object, float& minimum, float& maximum)
{
    minimum = -1.0f;
    maximum = -1.0f;
    if (!object)
        return;
    const GameObject& o = *object;
    if (GetBool(o, WATERNAVIGATOR))
    {
        minimum = 0.0f;
        return;
    }
    if (o.HasFloatVariable(NeedCodes::GetNeedVariable(kDiveNeed)))
        return;
    // Without SWIMDEPTH this is 0, not the -1 of no limit. MORPHSCALE is tested for presence
    // because an absent one would read as 0 and cancel the depth.
    maximum = 0.8f * GetFloat(o, SWIMDEPTH);
    if (o.HasFloatVariable(MORPHSCALE))
        maximum *= GetFloat(o, MORPHSCALE);
}

int32_t RandomIntInRange(int32_t min, int32_t max)
{
    // Computed in 64 bits because max - min + 1 can overflow 32. For 3 to 5 the span is 3, and a
    // draw of 100 gives 3 + 1 = 4.
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    // Drawn before the range check, so an empty range also advances the generator.
    const int64_t r = platform::CrtRand();
    if (span <= 0)
        return min;
    return static_cast<int32_t>(min + r % span);
}
