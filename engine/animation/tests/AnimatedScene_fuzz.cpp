// libFuzzer target: the scene-graph file loader from memory with the animation classes
// registered. Every loaded interpolator is updated and cloned once; a load, failed or not,
// must free every object it made once the stream and the clones are gone. With
// TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
void WriteSeed(const std::string& kFolder, const char* pcName, NiObject* pkTop)
{
    NifStream kOut;
    kOut.InsertObject(pkTop);
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    if (!kOut.SaveToMemory(spBuffer, uiSize))
        std::abort();
    if (FILE* pkFile = std::fopen((kFolder + "/" + pcName).c_str(), "wb"))
    {
        std::fwrite(spBuffer.get(), 1, uiSize, pkFile);
        std::fclose(pkFile);
    }
}

void WriteSeeds(const std::string& kFolder)
{
    NiPointer<NiBlendFloatInterpolator> spFloat = new NiBlendFloatInterpolator(false, 0.0f, 2);
    spFloat->AddInterpInfo(new NiFloatInterpolator(1.0f), 1.0f, 3);
    spFloat->AddInterpInfo(new NiFloatInterpolator(2.0f), 0.5f, 1);
    WriteSeed(kFolder, "blendfloat.nif", spFloat);

    NiPointer<NiBlendTransformInterpolator> spTransform =
        new NiBlendTransformInterpolator(false, 0.0f, 2);
    spTransform->AddInterpInfo(new NiTransformInterpolator, 1.0f, 0);
    WriteSeed(kFolder, "blendtransform.nif", spTransform);
}

void Exercise(NiObject* pkObject)
{
    NiInterpolator* pkInterpolator = NiDynamicCast(NiInterpolator, pkObject);
    if (!pkInterpolator)
        return;
    float fValue = 0.0f;
    pkInterpolator->UpdateFloat(0.5f, nullptr, fValue);
    NiObjectPtr spClone = pkObject->Clone();
}

// A camera may be part of the scene it shows; its owner detaches the scene before letting the
// graph go (the camera and the scene hold each other). Done here for every camera of a tree.
void DetachCameraScenes(NiObject* pkObject, uint32_t uiDepth = 0)
{
    if (uiDepth > 1000)
        return;
    if (NiCamera* pkCamera = NiDynamicCast(NiCamera, pkObject))
        pkCamera->SetScene(nullptr);
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        for (uint32_t ui = 0; ui < pkNode->GetChildCount(); ++ui)
            DetachCameraScenes(pkNode->GetChildAt(ui), uiDepth + 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiMainInitialize();
    AnimationLibrary::Init();
    if (const char* pcFolder = std::getenv("TAMBER_FUZZ_WRITE_SEEDS"))
    {
        WriteSeeds(pcFolder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    const int32_t iBefore = NiRefObject::GetTotalObjectCount();
    bool bLoaded = false;
    {
        NifStream kIn;
        bLoaded = kIn.LoadFromMemory(data, static_cast<uint32_t>(size));
        if (bLoaded)
            for (uint32_t ui = 0; ui < kIn.GetObjectCount(); ++ui)
            {
                Exercise(kIn.GetObjectAt(ui));
                DetachCameraScenes(kIn.GetObjectAt(ui));
            }
    }
    if (NiRefObject::GetTotalObjectCount() != iBefore)
    {
        std::fprintf(stderr, "the %s load left %d objects behind\n", bLoaded ? "good" : "failed",
                     NiRefObject::GetTotalObjectCount() - iBefore);
        std::abort();
    }
    return 0;
}
