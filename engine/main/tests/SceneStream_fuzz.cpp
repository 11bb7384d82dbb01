// libFuzzer target: the scene-graph file loader from memory, with every class of the core
// library registered. A load, failed or not, must free every object it made once the stream
// is gone. With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and
// ends.
#include "engine/main/NiCamera.h"
#include "engine/main/NiExtraData.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiStringExtraData.h"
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
    NiPointer<NiNode> spRoot = new NiNode;
    spRoot->SetName("root");
    NiPointer<NiNode> spChild = new NiNode;
    spChild->SetName("child");
    spRoot->AttachChild(spChild);
    spChild->AddProperty(new NiMaterialProperty);
    spRoot->AddExtraData(new NiStringExtraData("text"));
    spRoot->AddExtraData(new NiIntegerExtraData(-42));
    NiExtraData* pkNamed = new NiExtraData("named");
    spChild->AddExtraData(pkNamed);
    WriteSeed(kFolder, "nodes.nif", spRoot);

    NiPointer<NiCamera> spCamera = new NiCamera;
    spCamera->SetName("camera");
    spCamera->SetScene(spRoot);
    WriteSeed(kFolder, "camera.nif", spCamera);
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
        for (uint32_t ui = 0; bLoaded && ui < kIn.GetObjectCount(); ++ui)
            DetachCameraScenes(kIn.GetObjectAt(ui));
    }
    if (NiRefObject::GetTotalObjectCount() != iBefore)
    {
        std::fprintf(stderr, "the %s load left %d objects behind\n", bLoaded ? "good" : "failed",
                     NiRefObject::GetTotalObjectCount() - iBefore);
        std::abort();
    }
    return 0;
}
