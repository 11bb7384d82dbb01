/*
 * Drives a recording device through drawing, binding, clearing, shaders and fixed-function state,
 * and checks what it accepts, refuses and remembers. The fixture binds one small vertex buffer and
 * one index buffer, so the limits in the draw tests follow from four vertices and six indices.
 * Calls go through the public device interface, and the results are read back through the
 * recording class behind it. Draws need an open scene and buffers that cover what they read. A
 * test that makes a new device must first release the fixture's buffers and fetch d again.
 */
#include "RecordingFixture.h"

#include <cstring>

using namespace platform;
using namespace platform::test;

namespace
{
constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 36 bytes

// Starts each test with a device whose stream 0, indices and vertex format are set for valid
// draws, so that a test has to change only the one thing it wants refused.
class Drawing : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        d = Device();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(
            device->CreateVertexBuffer(4 * 36, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb),
            D3D_OK);
        ASSERT_EQ(
            device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
            D3D_OK);
        // Two triangles sharing an edge, 0 1 2 and 2 1 3, so the highest index, 3, is the last of
        // the four vertices. The twelve bytes go straight into the recorded storage, without a
        // lock.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(static_cast<RecordingIndexBuffer*>(ib)->Bytes().data(), indices, 12);
        ASSERT_EQ(device->SetFVF(kFvf), D3D_OK);
        ASSERT_EQ(device->SetStreamSource(0, vb, 0, 36), D3D_OK);
        ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    }
    void TearDown() override
    {
        // Tests that let go of a buffer early set its pointer to null, so it is not released
        // twice. The buffers go before the base class takes down the device.
        if (vb)
            vb->Release();
        if (ib)
            ib->Release();
        RecordingTest::TearDown();
    }

    // Views the same device as the fixture's device pointer. It must be assigned again after each
    // new device, or it would point at the old one.
    RecordingDevice* d = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
};
} // namespace

TEST_F(Drawing, DrawsNeedAnOpenScene)
{
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Scenes do not nest: a second begin is refused and leaves the first one open.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_TRUE(d->InScene());
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The draw refused before the scene opened is not counted: two draws with 1 + 2 = 3 primitives
    // remain.
    EXPECT_EQ(d->DrawCount(), 2u);
    EXPECT_EQ(d->PrimitiveCount(), 3u);
}

TEST_F(Drawing, DrawsReadOnlyInsideTheBoundBuffers)
{
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // With four vertices, a strip of two triangles reads 0 to 3 and fits, while a list of two
    // needs six. One triangle from vertex 1 ends at 3; from vertex 2 it would need 4, which does
    // not exist.
    const struct
    {
        const char* what;
        D3DPRIMITIVETYPE type;
        // The large count in the last row is chosen to wrap: 0x55555556 * 3 = 0x100000002, which
        // cut to 32 bits is 2 and would seem to fit.
        uint32_t start, count;
        HRESULT expected;
    } plain[] = {
        {"two triangles of a strip", D3DPT_TRIANGLESTRIP, 0, 2, D3D_OK},
        {"one triangle from vertex 1", D3DPT_TRIANGLELIST, 1, 1, D3D_OK},
        {"past the last vertex", D3DPT_TRIANGLELIST, 2, 1, D3DERR_INVALIDCALL},
        {"two triangles of a list", D3DPT_TRIANGLELIST, 0, 2, D3DERR_INVALIDCALL},
        {"no primitives", D3DPT_TRIANGLELIST, 0, 0, D3DERR_INVALIDCALL},
        {"unknown type", static_cast<D3DPRIMITIVETYPE>(7), 0, 1, D3DERR_INVALIDCALL},
        {"a count whose vertices pass 32 bits", D3DPT_TRIANGLELIST, 0, 0x55555556u,
         D3DERR_INVALIDCALL},
    };
    for (const auto& row : plain)
        EXPECT_EQ(device->DrawPrimitive(row.type, row.start, row.count), row.expected) << row.what;

    // Indices must lie in the announced range that starts at minIndex and holds that many
    // vertices. The second triangle uses 2, 1 and 3, so minimum 1 with 3 vertices fits it exactly;
    // 0 with 3 covers only 0 to 2 and misses index 3.
    const struct
    {
        const char* what;
        // The base is added to each index before the buffer is checked: base 1 turns index 3 into
        // vertex 4, past the end, and base -1 turns index 0 into -1.
        int32_t base;
        // The start counts indices, not triangles: start 3 with two triangles needs indices 3 to
        // 8, but the buffer ends at 5.
        uint32_t minIndex, vertices, start, count;
        HRESULT expected;
    } indexed[] = {
        {"whole list", 0, 0, 4, 0, 2, D3D_OK},
        {"second triangle", 0, 1, 3, 3, 1, D3D_OK},
        {"index outside the announced range", 0, 0, 3, 0, 2, D3DERR_INVALIDCALL},
        {"minimum index above an index", 0, 1, 3, 0, 1, D3DERR_INVALIDCALL},
        {"base vertex past the buffer", 1, 0, 4, 0, 2, D3DERR_INVALIDCALL},
        {"negative base vertex", -1, 0, 4, 0, 1, D3DERR_INVALIDCALL},
        {"indices past the index buffer", 0, 0, 4, 3, 2, D3DERR_INVALIDCALL},
        {"a count whose indices pass 32 bits", 0, 0, 4, 0, 0x55555556u, D3DERR_INVALIDCALL},
    };
    for (const auto& row : indexed)
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, row.base, row.minIndex,
                                               row.vertices, row.start, row.count),
                  row.expected)
            << row.what;

    // A stride shorter than the vertex format, a locked buffer, no buffer, no vertex format.
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 32), D3D_OK);
    // One triangle would stay inside the buffer; it is refused because 32 bytes cannot hold the 36
    // of the vertex format.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 0xF0000000u), D3D_OK); // huge stride
    // Stride times vertex count comes close to 2^64 here, so the range has to be worked out in
    // more than 32 bits to be refused reliably.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 0xFFFFFFF0u), D3DERR_INVALIDCALL);
    // A single point reads only the vertex at offset 0, so the stride does not matter and its 36
    // bytes fit.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3D_OK);
    // An offset of one vertex leaves three: a triangle from 0 ends at byte 36 + 3 * 36 = 144, the
    // exact size, and one from 1 would end at 180.
    ASSERT_EQ(device->SetStreamSource(0, vb, 36, 36), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // The stream is put back before the vertex format is taken away, so that the next refusal has
    // only one cause.
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 36), D3D_OK);
    ASSERT_EQ(device->SetFVF(0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetIndices(nullptr), D3D_OK);
    // Restores the format for the same reason: now just the index buffer is missing.
    ASSERT_EQ(device->SetFVF(kFvf), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    device->EndScene();
}

// Covers both halves of a declaration's life: the draws must find a stream for each element, and
// creation must refuse malformed lists.
TEST_F(Drawing, DeclarationsAreCheckedAndReadEveryStreamTheyName)
{
    // Stream 0 gives the position and stream 1 the rest: 8 bytes of coordinates and a 4-byte
    // colour at offset 8, so stream 1 needs a stride of at least 12.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {1, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    uint32_t count = 0;
    // A null array asks only for the count, which includes the end element: 3 + 1 = 4.
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 4u);

    IDirect3DVertexBuffer9* second = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * 12, 0, 0, D3DPOOL_MANAGED, &second), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    // Declaration and vertex format replace each other; setting the declaration has cleared the
    // format from the fixture.
    EXPECT_EQ(d->FVF(), 0u);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL); // no stream 1
    ASSERT_EQ(device->SetStreamSource(1, second, 0, 12), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // The elements of stream 1 end at byte 12, so a stride of 8 is refused even though the buffer
    // is large enough.
    ASSERT_EQ(device->SetStreamSource(1, second, 0, 8), D3D_OK); // shorter than the elements
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    device->EndScene();
    // Setting a vertex format takes the declaration off.
    ASSERT_EQ(device->SetFVF(kFvf), D3D_OK);
    EXPECT_EQ(d->VertexDeclaration(), nullptr);

    // Creates a declaration from a list, releases it at once if there is one, and keeps only the
    // result code.
    const auto make = [&](std::vector<D3DVERTEXELEMENT9> list)
    {
        IDirect3DVertexDeclaration9* out = nullptr;
        const HRESULT hr = device->CreateVertexDeclaration(list.data(), &out);
        if (out)
            out->Release();
        return hr;
    };
    const D3DVERTEXELEMENT9 pos = elements[0];
    EXPECT_EQ(make({pos, pos, D3DDECL_END()}), D3DERR_INVALIDCALL); // same usage twice
    // Streams count from 0 to 15, so 16 is one too many.
    EXPECT_EQ(make({{16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()}),
              D3DERR_INVALIDCALL);
    // Offsets must be multiples of 4.
    EXPECT_EQ(make({{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()}),
              D3DERR_INVALIDCALL);
    // The unused type is reserved for the end element and cannot describe data.
    EXPECT_EQ(make({{0, 0, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()}),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(make({D3DDECL_END()}), D3D_OK);
    // Without an end element within the longest declaration nothing is read further.
    std::vector<D3DVERTEXELEMENT9> endless;
    // One element more than the maximum and none of them an end, so the vector finishes exactly
    // where the check must stop. The differing usage indexes keep the list from being refused as a
    // duplicate.
    for (uint8_t i = 0; i < MAXD3DDECLLENGTH + 1; ++i)
        endless.push_back({0, uint16_t(i * 4), D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, i});
    EXPECT_EQ(make(endless), D3DERR_INVALIDCALL);

    second->Release();
    decl->Release();
}

// Shows that a binding keeps an object alive apart from the caller's references, until the slot is
// cleared or the device goes.
TEST_F(Drawing, BoundObjectsLiveUntilTheDeviceLetsThemGo)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    ASSERT_EQ(device->SetTexture(3, texture), D3D_OK);
    // The caller's count reaches 0 while the object lives on, because the device still holds it in
    // sampler 3.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 1u);
    EXPECT_EQ(d->Texture(3), texture);
    ASSERT_EQ(device->SetTexture(3, nullptr), D3D_OK);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 0u);
    // Samplers run from 0 to 15, so 16 is refused; the vertex texture samplers have numbers of
    // their own beyond that.
    EXPECT_EQ(device->SetTexture(16, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr), D3D_OK);

    // Releasing the device lets go of everything still bound.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    device->SetTexture(0, texture);
    texture->Release();
    // Only the bindings hold the buffers after this. The null pointers keep TearDown from
    // releasing them again.
    vb->Release();
    ib->Release();
    vb = nullptr;
    ib = nullptr;
    EXPECT_EQ(device->Release(), 0u);
    // The last reference is gone, so the fixture must not find the old pointer.
    device = nullptr;
    EXPECT_EQ(driver.LastDevice(), nullptr);
    EXPECT_EQ(driver.LiveObjectCount(), 1u); // the Direct3D object
}

TEST_F(Drawing, RenderTargetsAndViewports)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(128, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);

    // Ends at 10 + 100 = 110 both ways. That suits the first target, but not the 64 rows of the
    // one set next.
    const D3DVIEWPORT9 small{10, 10, 100, 100, 0, 1};
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    EXPECT_EQ(d->Viewport().Width, 128u); // target 0 resets the viewport
    EXPECT_EQ(d->Viewport().X, 0u);
    EXPECT_EQ(device->SetViewport(&small), D3DERR_INVALIDCALL); // runs past 64 rows

    IDirect3DSurface9* got = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &got), D3D_OK);
    EXPECT_EQ(got, surface);
    // The getter adds a reference for the caller, which has to be given back.
    got->Release();
    // An empty slot is reported as not found, and the output pointer, still holding the surface
    // from before, is cleared.
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(device->SetRenderTarget(1, surface), D3D_OK);
    // Targets above 0 may be emptied, but target 0 has to be replaced and cannot be null. Four
    // targets exist, numbered 0 to 3.
    EXPECT_EQ(device->SetRenderTarget(1, nullptr), D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(4, surface), D3DERR_INVALIDCALL);
    // A plain texture's surface is no target, a depth buffer no colour surface.
    IDirect3DTexture9* plain = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain), D3D_OK);
    IDirect3DSurface9* plainSurface = nullptr;
    plain->GetSurfaceLevel(0, &plainSurface);
    EXPECT_EQ(device->SetRenderTarget(0, plainSurface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetDepthStencilSurface(plainSurface), D3DERR_INVALIDCALL);
    plainSurface->Release();
    plain->Release();

    // With one simultaneous target only target 0 exists.
    surface->Release();
    target->Release();
    driver.Description().adapters[0].hal.caps.NumSimultaneousRTs = 1;
    // The buffers belong to the old device, so they are let go before Device() makes the one that
    // sees the changed caps.
    vb->Release();
    ib->Release();
    vb = nullptr;
    ib = nullptr;
    d = Device();
    IDirect3DSurface9* back = d->RenderTarget(0);
    EXPECT_EQ(device->SetRenderTarget(1, back), D3DERR_INVALIDCALL);
}

TEST_F(Drawing, ClearFillsTheViewportOfTheTarget)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    RecordingSurface* rec = AsRecordingSurface(surface);
    // Reads a 32-bit pixel from the recorded bytes, going down by the pitch. It copies the bytes,
    // since the storage is a byte array.
    auto pixel = [&](uint32_t x, uint32_t y)
    {
        uint32_t v;
        std::memcpy(&v, rec->Bytes().data() + y * rec->Pitch() + x * 4, 4);
        return v;
    };

    // Clears the whole target first, so that pixels the second clear leaves alone have a known
    // colour.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pixel(3, 3), 0xFF102030u);
    const D3DVIEWPORT9 vp{1, 1, 2, 2, 0, 1};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    // The viewport covers columns 1 to 2 and the rectangle 0 to 1, so only column 1 is filled, in
    // rows 1 and 2 where both overlap.
    const D3DRECT rect{0, 0, 2, 4};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(0, 1), 0xFF102030u); // outside the viewport
    EXPECT_EQ(pixel(2, 1), 0xFF102030u); // outside the rectangle

    // Depth and stencil need a depth buffer that has them.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
    // A count of 1 without a rectangle array is refused, and so is a depth value above 1.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface9* noStencil = nullptr;
    // The same size as the target but without stencil bits, so a stencil clear fails while a depth
    // clear still works.
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, true,
                                                &noStencil),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(noStencil), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Starts as a non-null pointer to show that the failing getter clears it. It is a plain copy,
    // so overwriting it loses no reference.
    IDirect3DSurface9* none = noStencil;
    EXPECT_EQ(device->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);

    noStencil->Release();
    surface->Release();
    target->Release();
}

TEST_F(Drawing, ShadersAreCheckedAgainstTheDevice)
{
    // The shortest programs possible: a version token followed directly by the end token, 8 bytes
    // in all.
    const uint32_t vs20[] = {D3DVS_VERSION(2, 0), 0x0000FFFF};
    const uint32_t vs30[] = {D3DVS_VERSION(3, 0), 0x0000FFFF};
    const uint32_t ps14[] = {D3DPS_VERSION(1, 4), 0x0000FFFF};
    const uint32_t ps30[] = {D3DPS_VERSION(3, 0), 0x0000FFFF};
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;

    // The vertex shader refusals are a version above the hardware's, a pixel shader's version
    // token, a size that is no multiple of 4, and a size that cuts off the end token.
    EXPECT_EQ(device->CreateVertexShader(vs30, sizeof vs30, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(ps14, sizeof ps14, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(vs20, 6, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(vs20, 4, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreatePixelShader(ps30, sizeof ps30, &ps), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreatePixelShader(ps14, sizeof ps14, &ps), D3D_OK);
    ASSERT_EQ(device->CreateVertexShader(vs20, sizeof vs20, &vs), D3D_OK);

    uint32_t size = 0;
    // Without a buffer the call only reports the size in bytes, which is then passed back in for
    // the copy.
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, 8u);
    uint32_t code[2] = {};
    ASSERT_EQ(vs->GetFunction(code, &size), D3D_OK);
    EXPECT_EQ(code[0], D3DVS_VERSION(2, 0));
    ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
    EXPECT_EQ(d->VertexShader(), vs);
    vs->Release();
    ps->Release();
    EXPECT_EQ(driver.LiveObjectCount("VertexShader"), 1u); // bound
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    EXPECT_EQ(driver.LiveObjectCount("VertexShader"), 0u);

    // Software vertex processing runs vertex shaders up to 3.0.
    vb->Release();
    ib->Release();
    vb = nullptr;
    ib = nullptr;
    d = Device(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    // The same program was refused by the hardware device above.
    ASSERT_EQ(device->CreateVertexShader(vs30, sizeof vs30, &vs), D3D_OK);
    vs->Release();
}

TEST_F(Drawing, ShaderConstantsStayInsideTheRegisterFiles)
{
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 254 + 2 = 256 just reaches the end of the file, while 255 + 2 would pass it.
    ASSERT_EQ(device->SetVertexShaderConstantF(254, values, 2), D3D_OK); // 256 registers
    EXPECT_EQ(device->SetVertexShaderConstantF(255, values, 2), D3DERR_INVALIDCALL);
    // Register 255 holds the second four values of the first call. The refused call started there
    // with 1 to 4, so this also shows that it wrote nothing.
    EXPECT_EQ(d->VertexConstantsF(255, 1), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(device->SetPixelShaderConstantF(31, values, 1), D3D_OK); // 32 for 2.0
    EXPECT_EQ(device->SetPixelShaderConstantF(32, values, 1), D3DERR_INVALIDCALL);
    const int32_t ints[4] = {1, 2, 3, 4};
    // Integer registers count from 0 to 15 and take four values each.
    EXPECT_EQ(device->SetVertexShaderConstantI(15, ints, 1), D3D_OK);
    EXPECT_EQ(device->SetPixelShaderConstantI(16, ints, 1), D3DERR_INVALIDCALL);
    // Boolean registers take one value each: 14 + 2 = 16 fills the file to its end.
    const int32_t bools[2] = {1, 0};
    EXPECT_EQ(device->SetPixelShaderConstantB(14, bools, 2), D3D_OK);
    EXPECT_EQ(d->PixelConstantsB(14, 2), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(device->SetVertexShaderConstantB(0, nullptr, 1), D3DERR_INVALIDCALL);
}

TEST_F(Drawing, OnlyAMixedDeviceSwitchesVertexProcessing)
{
    // A hardware device cannot switch to software, but asking for the mode it is already in is
    // accepted.
    EXPECT_EQ(device->SetSoftwareVertexProcessing(true), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSoftwareVertexProcessing(false), D3D_OK);
    vb->Release();
    ib->Release();
    vb = nullptr;
    ib = nullptr;
    d = Device(D3DCREATE_MIXED_VERTEXPROCESSING);
    EXPECT_EQ(device->SetSoftwareVertexProcessing(true), D3D_OK);
    EXPECT_TRUE(d->SoftwareVertexProcessing());
}

TEST_F(Drawing, FixedFunctionStateIsKept)
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Phi = 1.5f;
    ASSERT_EQ(device->SetLight(2, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(2, true), D3D_OK);
    EXPECT_TRUE(d->IsLightEnabled(2));
    EXPECT_EQ(d->Light(2)->Phi, 1.5f);
    ASSERT_EQ(device->LightEnable(5, true), D3D_OK); // never set: the default light
    EXPECT_EQ(d->Light(5)->Type, D3DLIGHT_DIRECTIONAL);
    // One past the last defined light type.
    light.Type = static_cast<D3DLIGHTTYPE>(4);
    EXPECT_EQ(device->SetLight(3, &light), D3DERR_INVALIDCALL);

    D3DMATERIAL9 material{};
    material.Power = 8;
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    EXPECT_EQ(d->Material()->Power, 8.0f);

    D3DMATRIX m{};
    m.m[3][0] = 5;
    EXPECT_EQ(device->SetTransform(D3DTS_TEXTURE0, &m), D3D_OK);
    EXPECT_EQ(d->Transform(D3DTS_TEXTURE0)->m[3][0], 5.0f);
    // A transform that has not been set comes back empty instead of as an identity matrix, so
    // readers must test for it.
    EXPECT_FALSE(d->Transform(D3DTS_VIEW).has_value());
    // The texture transforms end at 23, and 24 belongs to no transform.
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(24), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    // Stage 7 is the last valid one, so the refusal comes from state number 12, which lies in a
    // gap between the defined states.
    EXPECT_EQ(device->SetTextureStageState(7, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 0),
              D3DERR_INVALIDCALL);
    // Sampler states end at 13.
    EXPECT_EQ(device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 0),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetSamplerState(15, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    EXPECT_EQ(d->SamplerState(15, D3DSAMP_ADDRESSU), uint32_t(D3DTADDRESS_CLAMP));
    // Streams count from 0 to 15, the same limit the declarations have.
    EXPECT_EQ(device->SetStreamSource(16, vb, 0, 36), D3DERR_INVALIDCALL);
}
