#pragma once
// Set-up of the audio tests: a scratch working folder holding "Logging/" and "audio/", message
// boxes headless, the variable names of the start-up; a fixture with the audio system on the
// recording sound device over "audio/", a camera and game objects at hand.
#include "game/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class GameObject;

namespace audiotest
{
// The scratch working folder (absolute).
const std::filesystem::path& WorkFolder();
// The text of one log file of "Logging/" ("" when missing).
std::string LogText(const std::string& file);
// Empties the four log files.
void ClearLogs();

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes audio/<relative> with the bytes.
    void AddFile(const std::string& relative, const std::vector<uint8_t>& bytes);
    // The audio system brought up on the recording device (false when Initialize fails).
    bool Start();
    // A game object filed with the manager, at the position, with its sound variables.
    std::shared_ptr<GameObject> MakeObject(uint32_t id, float x, float y = 0.0f, float z = 0.0f);
    // A master camera at the position (no rotation, offset or heading).
    void PlaceCamera(float x, float y, float z);
    // One tick of the three audio tasks as the event system runs them.
    void Tick();

    std::filesystem::path audioFolder;
    std::unique_ptr<RecordingAudio> audio;
};
} // namespace audiotest
