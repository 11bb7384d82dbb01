#pragma once
// The preloaded sounds of the fixed sound slots.
// TODO: these calls belong to CAudioSystemImpl (PlaySoundSlot, IsSlotPlaying, StopSoundSlot)
// and move there when the audio system is built. Until then nothing is heard: a slot only
// records whether it was started and not stopped since, and at which volume.
#include <cstdint>

enum SoundSlot : int32_t
{
    SOUNDSLOT_RAIN = 0,
    SOUNDSLOT_STORM = 1,
    SOUNDSLOT_THUNDER = 2,
    SOUNDSLOT_THUNDERAGGRESSIVE = 3,
    SOUNDSLOT_WATERFALL = 4,
    SOUNDSLOT_BIRDS1 = 5,
    SOUNDSLOT_BIRDS2 = 6,
    SOUNDSLOT_PHOTO = 7,
    SOUNDSLOT_BUILDOBJECT = 8,
    SOUNDSLOT_BUILDPLANT = 9,
    SOUNDSLOT_MOUSECLICK = 10,
    SOUNDSLOT_COUNT = 11,
};

namespace audio
{
// Plays the slot's sound; a slot outside 0 to 10 is passed over.
void PlaySoundSlot(int32_t slot, bool flag1, bool flag2, float volume);
bool IsSlotPlaying(int32_t slot);
void StopSoundSlot(int32_t slot);
// The volume of the slot's last start (0 when it was never started).
float GetSlotVolume(int32_t slot);
} // namespace audio
