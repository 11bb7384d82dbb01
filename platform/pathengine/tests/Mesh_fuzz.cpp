// libFuzzer target: the path-finding mesh's "xml" form (faces, connections and stored agents)
// over any bytes.
#include "platform/pathengine/PathEngine.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct QuietHandler : iErrorHandler
{
    int32_t handle(const char*, const char*, const char* const*) override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietHandler s_kHandler;
    static iPathEngine* s_pkRoot = DllExport_GetIPathEngine(&s_kHandler);
    if (size > UINT32_MAX)
        return 0;
    if (iMesh* pkMesh = s_pkRoot->loadMeshFromBuffer(
            "xml", reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), nullptr))
        pkMesh->getNumberOfStoredAgents();
    s_pkRoot->deleteAllObjects();
    return 0;
}
