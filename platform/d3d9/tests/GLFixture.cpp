/*
 * Provides the helpers for tests that render through Direct3D 9 and compare the pixels with stored
 * PNG images. SetUp() installs the driver and obtains the interface, while the device is created
 * only when Device() is first called, directly or through a helper. Buffers and textures made by
 * the helpers are collected in one list that TearDown() releases before the device. A typical test
 * sets states, draws vertices from Quad() or Grid(), then passes the ReadBack() image to
 * ExpectGolden().
 */
#include "GLFixture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace platform::test
{
// Packs the stored R, G, B, A bytes as 0xAARRGGBB, the layout of D3DCOLOR, so results compare
// directly with colour constants. Bytes FF 00 00 FF give 0xFFFF0000, opaque red. Both coordinates
// must lie inside the image.
uint32_t Image::Pixel(uint32_t x, uint32_t y) const
{
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Returns false if the file cannot be opened or decoded. The image may already have its size set
// by then, so its contents count only when the result is true.
bool ReadPng(const std::string& path, Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Must come after the begin call, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE and the finish call, which both depend on the chosen one. Whatever the file
    // holds is converted to four bytes per pixel.
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool WritePng(const std::string& path, const Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

// A failed assertion here skips the test body, but GoogleTest still runs TearDown(), which is why
// that method checks the device and the interface for null.
void GLTest::SetUp()
{
    driver.Install();
    Direct3DCreate9Function create = LoadDirect3D9();
    ASSERT_NE(create, nullptr) << driver.LoadError();
    d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
}

void GLTest::TearDown()
{
    // Resources go first, newest to oldest, because a Direct3D 9 resource can keep its device
    // referenced.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        (*it)->Release();
    held.clear();
    if (device)
    {
        // A count other than zero means that something still holds the device, so this doubles as
        // a leak check on the test and the implementation.
        EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d)
        d3d->Release();
    // Comes last, since the Release() calls above need the library's code.
    FreeDirect3D9();
}

// The first call fixes the back buffer size; later calls return the same device and ignore their
// arguments. A test that needs a particular size must ask for it before using a helper that calls
// Device() itself.
IDirect3DDevice9* GLTest::Device(uint32_t width, uint32_t height)
{
    if (device)
        return device;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3D_OK);
    return device;
}

namespace
{
// Copies the vertices into a new managed buffer, binds it and draws it whole. The FVF must
// describe V exactly, because sizeof(V) is used as the stride. The FVF and stream stay set on the
// device afterwards.
template <class V>
HRESULT DrawUp(IDirect3DDevice9* device, std::vector<IUnknown*>& held, uint32_t fvf,
               const std::vector<V>& vertices, D3DPRIMITIVETYPE type)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    const uint32_t bytes = uint32_t(vertices.size() * sizeof(V));
    HRESULT hr = device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb);
    if (FAILED(hr))
        return hr;
    // Handed to the list at once, so TearDown() releases the buffer whatever the draw returns.
    // Until then it stays alive for the stream that refers to it.
    held.push_back(vb);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
    device->SetFVF(fvf);
    device->SetStreamSource(0, vb, 0, sizeof(V));
    // DrawPrimitive wants primitives, not vertices. Six vertices make 2 triangles as a list, 4 as
    // a strip or fan, 3 lines as a list and 5 as a strip; a point list keeps the vertex count.
    uint32_t count = uint32_t(vertices.size());
    switch (type)
    {
    case D3DPT_TRIANGLELIST:
        count /= 3;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        count -= 2;
        break;
    case D3DPT_LINELIST:
        count /= 2;
        break;
    case D3DPT_LINESTRIP:
        count -= 1;
        break;
    default:
        break;
    }
    return device->DrawPrimitive(type, 0, count);
}
} // namespace

HRESULT GLTest::DrawT(const std::vector<TVertex>& vertices, D3DPRIMITIVETYPE type)
{
    return DrawUp(Device(), held, kTVertexFVF, vertices, type);
}

HRESULT GLTest::DrawL(const std::vector<LVertex>& vertices, D3DPRIMITIVETYPE type)
{
    return DrawUp(Device(), held, kLVertexFVF, vertices, type);
}

std::vector<TVertex> GLTest::Quad(float left, float top, float right, float bottom,
                                  D3DCOLOR colour, float z, float u0, float v0, float u1,
                                  float v1) const
{
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift places the edges
    // between pixels. A quad from 0 to 4 becomes -0.5 to 3.5 and covers exactly pixels 0 to 3.
    const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
    const TVertex a{l, t, z, 1, colour, u0, v0}, bb{r, t, z, 1, colour, u1, v0};
    const TVertex c{l, b, z, 1, colour, u0, v1}, d{r, b, z, 1, colour, u1, v1};
    return {a, bb, c, c, bb, d}; // clockwise
}

// Fills a one-level texture from row-major texels. Rows are copied at 4 bytes per texel, so the
// format must be a 32-bit one and texels must hold width * height values. The fixture owns the
// result; callers do not release it.
IDirect3DTexture9* GLTest::Texture(uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& texels, D3DFORMAT format)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(Device()->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    if (!texture)
        return nullptr;
    held.push_back(texture);
    D3DLOCKED_RECT locked{};
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    level->LockRect(&locked, nullptr, 0);
    // Copied row by row because the locked pitch may be larger than width * 4.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width],
                    width * 4);
    level->UnlockRect();
    level->Release();
    return texture;
}

// Gives each 2x2 corner its own colour: red and green on top, blue and white below. A flipped or
// swapped texture coordinate is therefore visible in the result.
IDirect3DTexture9* GLTest::Quadrants()
{
    const uint32_t r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF, w = 0xFFFFFFFF;
    return Texture(4, 4, {r, r, g, g, r, r, g, g, b, b, w, w, b, b, w, w});
}

// Splits the rectangle into n by n cells of two triangles, giving 6 * n * n vertices, so n = 2
// yields 24. Neighbouring cells compute their shared edge from the same fraction, which leaves no
// cracks.
std::vector<LVertex> GLTest::Grid(float x0, float y0, float x1, float y1, float z, int n,
                                  D3DCOLOR colour) const
{
    std::vector<LVertex> v;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const float fx0 = float(i) / float(n), fx1 = float(i + 1) / float(n);
            const float fy0 = float(j) / float(n), fy1 = float(j + 1) / float(n);
            const auto at = [&](float fx, float fy) {
                // The vertical fraction runs from y1 to y0, so texture row 0 lies at y1. With y0 =
                // -1 and y1 = 1, fractions 0, 0.5 and 1 give y = 1, 0 and -1.
                return LVertex{x0 + (x1 - x0) * fx, y1 + (y0 - y1) * fy, z, 0, 0, -1, colour, fx,
                               fy};
            };
            const LVertex tl = at(fx0, fy0), tr = at(fx1, fy0), bl = at(fx0, fy1),
                          br = at(fx1, fy1);
            v.insert(v.end(), {tl, tr, bl, bl, tr, br});
        }
    return v;
}

void GLTest::Perspective(float zn, float zf)
{
    // Half of a 60 degree field of view is pi / 6, giving a scale of about 1.732. Using it for
    // both axes keeps proportions only on a square target.
    const float ys = 1.0f / std::tan(3.14159265f / 6.0f), xs = ys;
    D3DMATRIX p{};
    p.m[0][0] = xs;
    p.m[1][1] = ys;
    // Maps view depth zn to 0 and zf to 1 after the divide by w, which the 1 in m[2][3] sets to
    // the view depth. For zn = 1 and zf = 10, depth 10 gives (11.11 - 1.11) / 10 = 1.
    p.m[2][2] = zf / (zf - zn);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -zn * zf / (zf - zn);
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    Device()->SetTransform(D3DTS_PROJECTION, &p);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_WORLD, &identity);
}

// Makes the output the interpolated vertex colour alone: no lighting, no texture contribution, and
// no triangle dropped for its winding.
void GLTest::PlainStates()
{
    IDirect3DDevice9* d = Device();
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// Reads the given surface, or the current render target when it is null. Pixels are taken as
// 32-bit XRGB, so 0x00FF8000 becomes 255, 128, 0, 255. On failure the image stays empty, which
// ExpectGolden() reports through its width check.
Image GLTest::ReadBack(IDirect3DSurface9* surface)
{
    Image image;
    IDirect3DSurface9* target = surface;
    if (!target && FAILED(Device()->GetRenderTarget(0, &target)))
        return image;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        image.width = desc.Width;
        image.height = desc.Height;
        image.rgba.resize(size_t(desc.Width) * desc.Height * 4);
        for (uint32_t y = 0; y < desc.Height; ++y)
            for (uint32_t x = 0; x < desc.Width; ++x)
            {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                uint8_t* p = &image.rgba[(size_t(y) * desc.Width + x) * 4];
                p[0] = uint8_t(v >> 16);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v);
                p[3] = 255; // the back buffer's alpha is not kept
            }
        target->UnlockRect();
    }
    // GetRenderTarget() added a reference that must be dropped here; a surface passed in still
    // belongs to the caller.
    if (!surface)
        target->Release();
    return image;
}

void GLTest::ExpectGolden(const std::string& name, const Image& image, int tolerance)
{
    ASSERT_GT(image.width, 0u) << name << ": nothing read back";
    const std::string golden = std::string(TAMBER_TEST_DIR) + "/golden/" + name + ".png";
    // With the variable starting with '1', the image becomes the new golden file and nothing is
    // compared, so such a run says nothing about correctness.
    if (const char* write = std::getenv("TAMBER_WRITE_GOLDEN"); write && *write == '1')
    {
        ASSERT_TRUE(WritePng(golden, image)) << golden;
        return;
    }
    Image expected;
    ASSERT_TRUE(ReadPng(golden, expected)) << "no golden image " << golden;
    // Equal sizes are required before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(expected.width, image.width) << name;
    ASSERT_EQ(expected.height, image.height) << name;
    Image difference = image;
    int worst = 0;
    uint32_t wrong = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
    {
        // A pixel's error is its largest difference in red, green or blue; alpha is ignored. An
        // error equal to the tolerance still passes.
        int pixel = 0;
        for (size_t c = 0; c < 3; ++c)
            pixel = std::max(pixel, std::abs(int(image.rgba[i + c]) - int(expected.rgba[i + c])));
        worst = std::max(worst, pixel);
        if (pixel > tolerance)
            ++wrong;
        // Magnifies small errors so they can be seen: a difference of 4 becomes grey 32, and 32 or
        // more saturates to white.
        const uint8_t shade = uint8_t(std::min(255, pixel * 8));
        difference.rgba[i] = difference.rgba[i + 1] = difference.rgba[i + 2] = shade;
        difference.rgba[i + 3] = 255;
    }
    if (wrong > 0)
    {
        std::filesystem::create_directories("golden-failures");
        WritePng("golden-failures/" + name + "_actual.png", image);
        WritePng("golden-failures/" + name + "_difference.png", difference);
    }
    EXPECT_EQ(wrong, 0u) << name << ": " << wrong << " pixels differ by more than " << tolerance
                         << " (worst " << worst << "); see golden-failures/" << name
                         << "_actual.png";
}
} // namespace platform::test
