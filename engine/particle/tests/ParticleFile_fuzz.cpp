// libFuzzer target: scene-graph files with the particle classes registered. Any input must load
// or be refused without a crash, a leak or a hang.
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NifStream.h"
#include "engine/main/SceneGraphClasses.h"
#include "engine/particle/NiParticleLibrary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uiSize)
{
    static const bool s_bReady = []
    {
        NiMainInitialize();
        RegisterSceneGraphClasses();
        NiProperty::CreateDefaultProperties();
        AnimationLibrary::Init();
        ParticleLibrary::Init();
        return true;
    }();
    (void)s_bReady;
    if (uiSize > (1u << 20))
        return 0;
    NifStream kStream;
    kStream.LoadFromMemory(pucData, static_cast<uint32_t>(uiSize));
    return 0;
}
