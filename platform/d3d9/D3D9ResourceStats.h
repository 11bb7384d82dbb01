#pragma once
// The records of the resource-manager query (D3DQUERYTYPE_RESOURCEMANAGER).
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace platform
{
// The answer of a resource-manager query: one record per resource type (index = D3DRTYPE_*,
// 0 unused). The devices count their live resources: WorkingSet and TotalManaged are the
// counts, WorkingSetBytes and TotalBytes their bytes; the other fields stay 0.
struct D3DRESOURCESTATS
{
    int32_t bThrashing;
    uint32_t ApproxBytesDownloaded;
    uint32_t NumEvicts;
    uint32_t NumVidCreates;
    uint32_t LastPri;
    uint32_t NumUsed;
    uint32_t NumUsedInVidMem;
    uint32_t WorkingSet;
    uint32_t WorkingSetBytes;
    uint32_t TotalManaged;
    uint32_t TotalBytes;
};
static_assert(sizeof(D3DRESOURCESTATS) == 44, "44-byte record");
constexpr uint32_t D3DRTYPECOUNT = 8;
struct D3DDEVINFO_RESOURCEMANAGER
{
    D3DRESOURCESTATS stats[D3DRTYPECOUNT];
};
static_assert(sizeof(D3DDEVINFO_RESOURCEMANAGER) == 352, "352-byte answer");
} // namespace platform
