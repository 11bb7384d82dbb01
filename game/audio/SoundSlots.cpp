/*
 * Keeps a playing flag and a volume for each slot in one table that the functions below share.
 * Starting a slot writes both and stopping clears just the flag, so the last volume stays
 * readable; a number outside the table changes nothing and reads as not playing at volume 0.
 */
#include "game/audio/SoundSlots.h"

#include <array>

namespace audio
{
namespace
{
struct Slot
{
    bool playing = false;
    float volume = 0.0f;
};

std::array<Slot, SOUNDSLOT_COUNT>& Slots()
{
    static std::array<Slot, SOUNDSLOT_COUNT> slots;
    return slots;
}

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < SOUNDSLOT_COUNT;
}
} // namespace

void PlaySoundSlot(int32_t slot, bool, bool, float volume)
{
    if (!IsSlot(slot))
        return;
    Slots()[slot].playing = true;
    Slots()[slot].volume = volume;
}

bool IsSlotPlaying(int32_t slot)
{
    return IsSlot(slot) && Slots()[slot].playing;
}

void StopSoundSlot(int32_t slot)
{
    if (IsSlot(slot))
        Slots()[slot].playing = false;
}

float GetSlotVolume(int32_t slot)
{
    return IsSlot(slot) ? Slots()[slot].volume : 0.0f;
}
} // namespace audio
