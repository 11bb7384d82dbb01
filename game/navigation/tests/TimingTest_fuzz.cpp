// The developer timing test's mesh file: any bytes are refused or run, never crash.
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/PathEngineStringOutputStream.h"

#include "platform/pathengine/PathEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reports of damaged input are dropped here.
    iPathEngine* root = DllExport_GetIPathEngine(nullptr);
    PathEngineStringOutputStream out;
    RunTimingTestOnMeshBuffer(root, reinterpret_cast<const char*>(data), size, 4, &out);
    root->deleteAllObjects();
    return 0;
}
