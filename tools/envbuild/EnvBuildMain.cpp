// envbuild: writes the environment's sample models into the cast folders.
//   envbuild <data folder>
// Written: cast/environment/skydome.nif, panorama.nif, watersteam.nif, deepseabubbles.nif and
// cast/particle/rain.nif, snow.nif. The same output on every run.
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/environment/EnvironmentModels.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Writes root as the one top-level object of a fresh stream, making the file's folder first. A
// failure is printed here, so the caller only needs the returned flag.
bool Save(const fs::path& file, NiNode* root)
{
    // Passing ec keeps create_directories from throwing; its value is not read, and the outcome
    // rests on SaveFile below.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    NifStream stream;
    stream.InsertObject(root);
    if (!stream.SaveFile(file.string()))
    {
        std::fprintf(stderr, "envbuild: cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: envbuild <data folder>\n");
        return 2;
    }
    const fs::path cast = fs::path(argv[1]) / "cast";
    RegisterNiMainLibrary();
    RegisterNiAnimationLibrary();
    RegisterNiParticleLibrary();
    InitializeEngineLibraries();
    bool ok = true;
    {
        ParticleModelSpec rain;
        rain.capacity = 2000;
        rain.color = NiColorA(0.75f, 0.8f, 0.9f, 0.6f);
        rain.size = 3.0f;
        ParticleModelSpec snow;
        snow.capacity = 2000;
        snow.color = NiColorA(1.0f, 1.0f, 1.0f, 0.9f);
        snow.size = 5.0f;
        ParticleModelSpec steam;
        steam.capacity = 400;
        steam.color = NiColorA(0.95f, 0.95f, 1.0f, 0.35f);
        steam.size = 20.0f;
        // Steam and bubbles switch ownEmitter off, while rain and snow keep the default of the
        // spec.
        steam.ownEmitter = false;
        ParticleModelSpec bubbles;
        bubbles.capacity = 300;
        bubbles.color = NiColorA(0.85f, 0.95f, 1.0f, 0.5f);
        bubbles.size = 3.0f;
        bubbles.ownEmitter = false;
        // Save stands to the left of && so that it runs even when ok is already false. If the
        // skydome fails, the panorama is still written, but true && false leaves ok false, so one
        // failure among the six decides the exit code.
        ok = Save(cast / "environment" / "skydome.nif", MakeSkydomeModel()) && ok;
        ok = Save(cast / "environment" / "panorama.nif", MakePanoramaModel()) && ok;
        ok = Save(cast / "environment" / "watersteam.nif", MakeParticleModel(steam)) && ok;
        ok = Save(cast / "environment" / "deepseabubbles.nif", MakeParticleModel(bubbles)) && ok;
        ok = Save(cast / "particle" / "rain.nif", MakeParticleModel(rain)) && ok;
        ok = Save(cast / "particle" / "snow.nif", MakeParticleModel(snow)) && ok;
    }
    // Shutdown comes before the check of ok, so both exit paths pass through it.
    ShutdownEngineLibraries();
    if (!ok)
        return 1;
    // Reached only when each save succeeded, which is why the count can be fixed text.
    std::printf("envbuild: six models written below %s\n", cast.string().c_str());
    return 0;
}
