// libFuzzer target: an actor from files, as the game makes its animated models at run time. The
// input holds up to four files separated by "#@@#": the KFM file (actor.kfm), the model
// (model.nif) and two sequence files (a.kf, b.kf); the seeds' KFM files name those. A manager
// that loads is played: every sequence as target, activated and deactivated, with updates in
// between, and a clone of it as well.
#include "engine/animation/ActorManager.h"
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/SceneGraphClasses.h"
#include "engine/system/EngineMessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{
constexpr const char* kFiles[] = {"actor.kfm", "model.nif", "a.kf", "b.kf"};

void WriteFile(const char* name, std::string_view bytes)
{
    if (FILE* file = std::fopen(name, "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void Play(ActorManager& actor)
{
    float fTime = 0.0f;
    actor.Update(fTime);
    for (int32_t iCode : actor.GetKFMTool()->GetSequenceIDs())
    {
        actor.SetTargetAnimation(iCode);
        for (int i = 0; i < 4; ++i)
            actor.Update(fTime += 0.25f);
        actor.ActivateSequence(iCode, 1, true, 0.5f, 0.1f);
        actor.Update(fTime += 0.25f);
        actor.DeactivateSequence(iCode, 0.1f);
        actor.Update(fTime += 0.25f);
    }
    actor.Reset();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::current_path(folder);
    NiMainInitialize();
    RegisterSceneGraphClasses();
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
    AnimationLibrary::Init();
    EngineMessageBox = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : kFiles)
    {
        const size_t end = rest.find("#@@#");
        if (rest.empty() && end == std::string_view::npos)
        {
            std::remove(name);
            continue;
        }
        WriteFile(name, rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 4);
    }
    NiPointer<ActorManager> spActor = ActorManager::CreateFromKFM("actor.kfm", false, true);
    if (!spActor)
        return 0;
    Play(*spActor);
    if (NiPointer<ActorManager> spClone = spActor->Clone())
        Play(*spClone);
    return 0;
}
