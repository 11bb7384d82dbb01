/*
 * Moves an object's animation clock on by its forward speed and starts its looping first sound
 * when it is attached.
 */
#include "game/ai/VelocityAnimController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/SyncAnimController.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

bool VelocityAnimController::OnObjectAdded(const ObjectPtr& object)
{
    CAudioSystemImpl& audio = AUDIOSYSTEM();
    audio.LoadObjectSounds(object);
    if (const int32_t sound = audio.GetObjectSound(object->GetId(), 0))
        audio.PlayObjectSound(object, sound, true);
    return true;
}

void VelocityAnimController::UpdateObject(const ObjectPtr& object)
{
    NiPoint3 translation, rotation;
    GetBlendedMove(object, translation, rotation);
    const float speed = translation.x;
    // Written as a negated test so that a NaN speed is turned away too and cannot stick in TIME.
    if (!(speed > 0.0f))
        return;
    float* time = object->FindFloatVariable(TIME);
    if (!time)
        return;
    // A forward move of 50 at 0.04 seconds per tick adds 50 * 0.04 * 0.1 = 0.2.
    const float step = speed * AISYSTEM().GetSecondsPerTick() * 0.1f;
    bool hasMax = false;
    const float maxTime = object->FindFloatVariable(MAXTIME, hasMax);
    if (hasMax)
        *time = AdvanceAnimationTime(*time, step, maxTime, object->GetBoolVariable(LOOP));
    else
        *time += step;
}
