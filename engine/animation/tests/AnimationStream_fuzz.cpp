// Feeds arbitrary bytes to the scene-graph reader with the animation classes registered (the
// seeds hold a skinned model with bone levels of detail, sequences and a controller manager, and
// old keyframe files: a stream helper, sequence objects and a keyframe manager), then updates
// what loaded, builds bone levels of detail from its tags, and plays the file's sequences (old
// forms converted) on its first scene object.
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NifStream.h"
#include "engine/main/SceneGraphClasses.h"
#include "engine/system/EngineMessageBox.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bReady = []
    {
        NiMainInitialize();
        RegisterSceneGraphClasses();
        if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
            NiProperty::CreateDefaultProperties();
        AnimationLibrary::Init();
        EngineMessageBox = nullptr;
        return true;
    }();
    (void)s_bReady;
    if (size > 0x100000)
        return 0;
    NifStream kStream;
    if (!kStream.LoadFromMemory(data, static_cast<uint32_t>(size)))
        return 0;
    NiAVObject* pkFirst = nullptr;
    for (uint32_t i = 0; i < kStream.GetObjectCount(); ++i)
    {
        NiAVObject* pkObject = NiDynamicCast(NiAVObject, kStream.GetObjectAt(i));
        if (!pkObject)
            continue;
        if (!pkFirst)
            pkFirst = pkObject;
        pkObject->Update(0.5f);
        NiBoneLODController::CreateBoneLODControllers(pkObject);
        pkObject->Update(1.0f);
    }
    NiTObjectArray<NiControllerSequence> kSequences;
    NiControllerSequence::LoadAllSequencesFromStream(kStream, kSequences);
    if (!pkFirst || kSequences.GetSize() == 0)
        return 0;
    NiAVObjectPtr spModel = pkFirst;
    NiControllerManager* pkManager = new NiControllerManager(pkFirst, false);
    for (uint32_t i = 0; i < kSequences.GetSize(); ++i)
    {
        NiControllerSequence* pkSequence = kSequences.GetAt(i);
        if (pkSequence && !pkSequence->GetOwner() && pkManager->AddSequence(pkSequence))
            pkSequence->Activate(0, true, 1.0f, 0.0f, nullptr, false);
    }
    pkFirst->Update(1.5f);
    pkFirst->Update(2.0f);
    return 0;
}
