// Both devices answer the resource-manager query with their live resources and bytes.
#include "platform/d3d9/tests/GLFixture.h"
#include "platform/d3d9/tests/RecordingFixture.h"

#include <gtest/gtest.h>

namespace platform::test
{
namespace
{
// Measures what a device reports about its resources by subtracting two query results, so objects
// that were alive before the test drop out of the sums. Query makes a new query object on each
// call and takes it from unissued to answered. CheckTally calls it before creating anything, while
// the resources live and after their release, and the two fixtures run that same check on their
// own device.
D3DDEVINFO_RESOURCEMANAGER Query(IDirect3DDevice9* device)
{
    D3DDEVINFO_RESOURCEMANAGER info{};
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_RESOURCEMANAGER, &query), D3D_OK);
    // ASSERT macros only work in functions that return void, so a failed creation is recorded by
    // EXPECT and zeroed counts go back instead of a call through null.
    if (!query)
        return info;
    EXPECT_EQ(query->GetDataSize(), sizeof info);
    EXPECT_EQ(query->GetData(&info, sizeof info, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL)
        << "not issued yet";
    EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // Eight bytes is less than the structure, so the read must fail. The query stays issued, and
    // the full-size read after it succeeds without another Issue.
    EXPECT_EQ(query->GetData(&info, 8, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->GetData(&info, sizeof info, D3DGETDATA_FLUSH), D3D_OK);
    query->Release();
    return info;
}

// Creates one resource of every kind, checks the counts and bytes the query adds, releases them
// and checks the query is back where it started.
void CheckTally(IDirect3DDevice9* d)
{
    const D3DDEVINFO_RESOURCEMANAGER before = Query(d);
    IDirect3DTexture9* texture = nullptr;     // 16x8 + 8x4 + 4x2 at 4 bytes: 672
    IDirect3DCubeTexture9* cube = nullptr;    // 6 x (4x4 + 2x2) at 4 bytes: 480
    IDirect3DVolumeTexture9* volume = nullptr; // 4x4x2 at 4 bytes: 128
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DSurface9* surface = nullptr;     // 8x8 at 4 bytes: 256
    ASSERT_EQ(d->CreateTexture(16, 8, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(d->CreateCubeTexture(4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    ASSERT_EQ(d->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
              D3D_OK);
    ASSERT_EQ(d->CreateVertexBuffer(96, 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
    ASSERT_EQ(d->CreateIndexBuffer(40, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    ASSERT_EQ(d->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface),
              D3D_OK);
    const D3DDEVINFO_RESOURCEMANAGER with = Query(d);
    struct Row
    {
        D3DRESOURCETYPE type;
        uint32_t count, bytes;
    } rows[] = {{D3DRTYPE_SURFACE, 1, 256},       {D3DRTYPE_VOLUME, 0, 0},
                {D3DRTYPE_TEXTURE, 1, 672},       {D3DRTYPE_VOLUMETEXTURE, 1, 128},
                {D3DRTYPE_CUBETEXTURE, 1, 480},   {D3DRTYPE_VERTEXBUFFER, 1, 96},
                {D3DRTYPE_INDEXBUFFER, 1, 40}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.type);
        // Only differences are compared, because the fixture may hold resources of its own.
        EXPECT_EQ(with.stats[r.type].WorkingSet - before.stats[r.type].WorkingSet, r.count);
        EXPECT_EQ(with.stats[r.type].WorkingSetBytes - before.stats[r.type].WorkingSetBytes,
                  r.bytes);
        EXPECT_EQ(with.stats[r.type].TotalBytes, with.stats[r.type].WorkingSetBytes);
    }
    // A level asked for is part of its texture, not a surface of its own.
    IDirect3DSurface9* level = nullptr;
    // Level 1 of the 16x8 texture is 8x4. Its reference is given back before the texture's own.
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    EXPECT_EQ(Query(d).stats[D3DRTYPE_SURFACE].WorkingSet, with.stats[D3DRTYPE_SURFACE].WorkingSet);
    level->Release();

    // The element type is spelled out because six different interface pointers give no common type
    // to deduce.
    for (IUnknown* object : std::initializer_list<IUnknown*>{texture, cube, volume, vertices,
                                                             indices, surface})
        object->Release();
    const D3DDEVINFO_RESOURCEMANAGER after = Query(d);
    // Resource types are numbered from 1 (surface), so entry 0 stands for none of them.
    for (uint32_t type = 1; type < D3DRTYPECOUNT; ++type)
    {
        EXPECT_EQ(after.stats[type].WorkingSet, before.stats[type].WorkingSet) << type;
        EXPECT_EQ(after.stats[type].WorkingSetBytes, before.stats[type].WorkingSetBytes) << type;
    }
}

class RecordingTally : public RecordingTest
{
};
class OpenGLTally : public GLTest
{
};
} // namespace

TEST_F(RecordingTally, TheResourceQueryCountsLiveResourcesAndBytes)
{
    CheckTally(Device());
}

TEST_F(OpenGLTally, TheResourceQueryCountsLiveResourcesAndBytes)
{
    CheckTally(Device());
}
} // namespace platform::test
