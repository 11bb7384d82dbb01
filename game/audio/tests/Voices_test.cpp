// 3D voices, pending requests, object sounds and the listener from the master camera.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/ai/AnimCodes.h"
#include "game/audio/CSound.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"

#include <numbers>

using audiotest::AudioTest;
using audiotest::Wave;

namespace
{
CAudioSystemImpl& VoicesAudio()
{
    return AUDIOSYSTEM();
}

// The first animation code with a name, and its sound variable's name.
std::string AnimSoundVariable()
{
    for (int32_t code = 0; code < AnimCodes::kTableSize; ++code)
        if (const char* name = AnimCodes::GetName(code))
        {
            std::string variable = std::string("sound") + name;
            for (char& c : variable)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return variable;
        }
    return {};
}

class VoicesTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        AddFile("sound/moo.wav", Wave(1, 44100)); // 1 s
        AddFile("sound/step.wav", Wave(1, 4410));
        ASSERT_TRUE(Start());
    }
    // An object with the default sound "moo", its sound loaded.
    std::shared_ptr<GameObject> Cow(uint32_t id, float x)
    {
        auto cow = MakeObject(id, x);
        cow->AddStringVariable("sound", "moo");
        EXPECT_TRUE(VoicesAudio().LoadObjectSounds(cow));
        return cow;
    }
    int32_t Moo(uint32_t id) { return VoicesAudio().GetObjectSound(id, 0); }
};
} // namespace

TEST_F(VoicesTest, ObjectSoundsComeFromTheSoundVariables)
{
    const std::string variable = AnimSoundVariable();
    ASSERT_FALSE(variable.empty());
    auto cow = MakeObject(5, 10);
    cow->AddStringVariable("sound", "moo");
    cow->AddStringVariable(variable, "step");
    cow->AddFloatVariable("morphscale", 1.5f);
    cow->AddFloatVariable("soundmindistance", 40.0f);
    auto rock = MakeObject(6, 10);
    rock->AddStringVariable("sound", "none");
    ASSERT_TRUE(VoicesAudio().LoadObjectSounds(cow));
    ASSERT_TRUE(VoicesAudio().LoadObjectSounds(cow)); // once only
    ASSERT_TRUE(VoicesAudio().LoadObjectSounds(rock));
    EXPECT_FALSE(VoicesAudio().HasObjectSounds(6)); // no sound: no record

    const int32_t step = VoicesAudio().GetObjectSound(5, SYMBOLTABLE().FindId(variable));
    const int32_t moo = VoicesAudio().GetObjectSound(5, 0);
    ASSERT_NE(step, 0);
    ASSERT_NE(moo, 0);
    EXPECT_EQ(VoicesAudio().GetSoundCount(), 2u);
    EXPECT_EQ(VoicesAudio().GetSoundFlags(step), 51); // with MORPHSCALE: frequency control
    EXPECT_EQ(VoicesAudio().GetSoundFlags(moo), 49);
    EXPECT_FLOAT_EQ(VoicesAudio().GetSoundMinDistance(moo), 40.0f);
    EXPECT_FLOAT_EQ(VoicesAudio().GetSoundMaxDistance(moo), 3400.0f);
    const uint32_t base = VoicesAudio().GetSound(step)->GetBaseFrequency();
    EXPECT_GE(base, 20947u); // 22050 x 0.95 .. 1.05
    EXPECT_LE(base, 23152u);
    EXPECT_EQ(VoicesAudio().GetSound(moo)->GetBaseFrequency(), 0u);
    EXPECT_EQ(VoicesAudio().FindObjectSoundId(5, "step", "sound"), step);
    EXPECT_EQ(VoicesAudio().FindObjectSound(5, "moo", "sound"), VoicesAudio().GetSound(moo));
    EXPECT_EQ(VoicesAudio().FindObjectSoundId(5, "none", "sound"), 0);

    // Size 1.5 plays the animation sound at half its base frequency; the default sound, made
    // without frequency control, keeps its own.
    PlaceCamera(0, 0, 0);
    Tick();
    EXPECT_TRUE(VoicesAudio().PlayObjectSound(cow, step, false));
    EXPECT_TRUE(VoicesAudio().PlayObjectSound(cow, moo, false));
    EXPECT_EQ(VoicesAudio().GetSoundFrequency(step), base / 2);
    EXPECT_EQ(VoicesAudio().GetSoundFrequency(moo), 0u);

    VoicesAudio().RemoveObjectSounds(5);
    EXPECT_EQ(VoicesAudio().GetSound(step), nullptr);
    EXPECT_FALSE(VoicesAudio().HasObjectSounds(5));
    for (const auto& voice : VoicesAudio().GetVoices())
        EXPECT_EQ(voice.sound, 0);
}

TEST_F(VoicesTest, AtMostEightVoicesAndTheNinthLoopWaits)
{
    PlaceCamera(0, 0, 0);
    Tick();
    std::vector<std::shared_ptr<GameObject>> cows;
    for (uint32_t id = 1; id <= 9; ++id)
        cows.push_back(Cow(id, 10.0f * id));
    for (uint32_t id = 1; id <= 8; ++id)
        EXPECT_TRUE(VoicesAudio().PlayObjectSound(cows[id - 1], Moo(id), true)) << id;
    EXPECT_FALSE(VoicesAudio().PlayObjectSound(cows[8], Moo(9), true));
    ASSERT_EQ(VoicesAudio().GetPendingRequests().size(), 1u);
    EXPECT_TRUE(VoicesAudio().GetSound(Moo(9))->IsLooping());
    EXPECT_FALSE(VoicesAudio().IsSoundPlaying(Moo(9)));
    // A second looping request of the same object waits no second time, even for another sound.
    const int32_t other = VoicesAudio().CreateSound("step", "sound", 49);
    EXPECT_FALSE(VoicesAudio().PlayObjectSound(cows[8], other, true));
    EXPECT_EQ(VoicesAudio().GetPendingRequests().size(), 1u);

    VoicesAudio().StopSound(Moo(3));
    Tick();
    EXPECT_TRUE(VoicesAudio().IsSoundPlaying(Moo(9)));
    EXPECT_TRUE(VoicesAudio().GetPendingRequests().empty());
    EXPECT_EQ(VoicesAudio().GetVoices()[2].sound, Moo(9));
    EXPECT_FLOAT_EQ(VoicesAudio().GetSoundPosition(Moo(9)).x, 90.0f);
}

TEST_F(VoicesTest, HearingRangeAndTheListener)
{
    auto near = Cow(1, 100);
    auto far = Cow(2, 3400); // exactly at the maximum distance: not audible
    // Before the listener is placed nothing gets a voice: loops wait, single sounds are dropped.
    EXPECT_FALSE(VoicesAudio().PlayObjectSound(near, Moo(1), false));
    EXPECT_TRUE(VoicesAudio().GetPendingRequests().empty());
    EXPECT_FALSE(VoicesAudio().PlayObjectSound(near, Moo(1), true));
    EXPECT_EQ(VoicesAudio().GetPendingRequests().size(), 1u);

    PlaceCamera(0, 0, 0);
    Tick();
    EXPECT_TRUE(VoicesAudio().IsListenerKnown());
    EXPECT_TRUE(VoicesAudio().IsSoundPlaying(Moo(1)));
    EXPECT_FALSE(VoicesAudio().IsAudible(*far, VoicesAudio().GetListenerPosition()));
    EXPECT_FALSE(VoicesAudio().PlayObjectSound(far, Moo(2), false));
    EXPECT_FALSE(VoicesAudio().IsSoundPlaying(Moo(2)));
    EXPECT_EQ(VoicesAudio().GetPendingRequests().size(), 0u);
    far->AddFloatVariable("soundmaxdistance", 3401.0f);
    EXPECT_TRUE(VoicesAudio().PlayObjectSound(far, Moo(2), false));

    // A looping sound whose object moves out of range goes back to the pending requests.
    *near->FindVec3Variable(TRANSLATION) = NiPoint3(5000, 0, 0);
    Tick();
    EXPECT_FALSE(VoicesAudio().IsSoundPlaying(Moo(1)));
    ASSERT_EQ(VoicesAudio().GetPendingRequests().size(), 1u);
    *near->FindVec3Variable(TRANSLATION) = NiPoint3(50, 0, 0);
    Tick();
    EXPECT_TRUE(VoicesAudio().IsSoundPlaying(Moo(1)));
}

TEST_F(VoicesTest, GoneObjectsAndDestroyedSoundsLeaveNoVoiceOrRequestBehind)
{
    PlaceCamera(0, 0, 0);
    Tick();
    auto a = Cow(1, 10);
    auto b = Cow(2, 5000);
    ASSERT_TRUE(VoicesAudio().PlayObjectSound(a, Moo(1), true));
    EXPECT_FALSE(VoicesAudio().PlayObjectSound(b, Moo(2), true)); // out of range: waits
    ASSERT_EQ(VoicesAudio().GetPendingRequests().size(), 1u);

    // The object manager's removal drops the object's sounds; the request goes at once.
    GAMEOBJECTMANAGER().DestroyObject(2);
    EXPECT_TRUE(VoicesAudio().GetPendingRequests().empty());
    Tick();

    const int32_t moo = Moo(1);
    VoicesAudio().DestroySound(moo);
    for (const auto& voice : VoicesAudio().GetVoices())
        EXPECT_EQ(voice.sound, 0);
    Tick();
    EXPECT_EQ(VoicesAudio().FindFreeVoice(), 0);
}

TEST_F(VoicesTest, TheListenerFollowsTheMasterCamera)
{
    auto camera = MakeObject(900, 100, 200, 300);
    camera->AddBoolVariable("camera", true);
    camera->AddVec3Variable("offset", std::vector<float>{10, 0, 0});
    camera->AddVec3Variable("rotation", std::vector<float>{0, 0, std::numbers::pi_v<float> / 2});
    CAMERASYSTEM().AddCamera(camera);
    CAMERASYSTEM().SetMaster(900);
    audio->runtime.ClearLog();
    Tick();
    const NiPoint3 p = VoicesAudio().GetListenerPosition();
    // The body turned a quarter about z moves the eye offset from x onto -y.
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 190.0f, 1e-3f);
    EXPECT_NEAR(p.z, 300.0f, 1e-3f);
    const platform::D3DVECTOR committed = audio->runtime.ListenerPosition();
    EXPECT_NEAR(committed.y, 190.0f, 1e-3f);
    // Orientation and position are deferred, then committed by the sound task.
    EXPECT_EQ(audio->runtime.LogLines("SetOrientation(").size(), 1u);
    EXPECT_NE(audio->runtime.LogLines("SetOrientation(")[0].find(", 1)"), std::string::npos);
    EXPECT_EQ(audio->runtime.LogLines("CommitDeferredSettings()").size(), 1u);
}
