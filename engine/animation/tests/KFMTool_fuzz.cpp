// Feeds arbitrary bytes to the KFM reader (text and binary forms) and saves what it read.
#include "engine/animation/KFMTool.h"
#include "engine/system/MemoryStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    KFMToolPtr spTool = new KFMTool;
    MemoryStream kIn(data, static_cast<uint32_t>(size));
    if (spTool->Load(kIn, "c:\\fuzz\\actor.kfm") == KFMTool::Success)
    {
        MemoryStream kOut;
        spTool->Save(kOut);
        spTool->GetFullModelPath();
        for (int32_t iCode : spTool->GetSequenceIDs())
            spTool->GetFullSequencePath(iCode);
    }
    return 0;
}
