#include "game/audio/CAudioSystemImpl.h"

// TODO: sound-file playback (finding the file by name in the audio folders, one-shot and
// exclusive voices) comes with the audio system; until then nothing is played.
bool CAudioSystemImpl::PlaySoundFile(const std::string& name, const std::string& folder,
                                     int32_t mode, float volume)
{
    (void)name;
    (void)folder;
    (void)mode;
    (void)volume;
    return false;
}
