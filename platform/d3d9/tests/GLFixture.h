#pragma once
// The OpenGL device installed headless for one test, with a 64 x 64 device, helpers that draw
// through the interface alone, read the back buffer and compare it with a golden PNG of
// tests/golden (TAMBER_WRITE_GOLDEN=1 writes them; scripts/make-golden-images in this folder
// does that on purpose). A failed comparison writes the actual and the difference image next
// to the test executable.
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::test
{
// 8-bit RGBA rows from the top.
struct Image
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t Pixel(uint32_t x, uint32_t y) const; // 0xAARRGGBB
};

bool ReadPng(const std::string& path, Image& image);
bool WritePng(const std::string& path, const Image& image);

struct TVertex // pre-transformed, coloured, one texture set
{
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr uint32_t kTVertexFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LVertex // positioned, with a normal, coloured, one texture set
{
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};
constexpr uint32_t kLVertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class GLTest : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // The device (64 x 64 X8R8G8B8 back buffer with a D24S8 depth buffer unless told).
    IDirect3DDevice9* Device(uint32_t width = 64, uint32_t height = 64);

    // Draws a list of pre-transformed triangles with the current states.
    HRESULT DrawT(const std::vector<TVertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST);
    HRESULT DrawL(const std::vector<LVertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST);
    // A screen rectangle as two pre-transformed triangles on pixel edges (minus 0.5).
    std::vector<TVertex> Quad(float left, float top, float right, float bottom, D3DCOLOR colour,
                              float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1,
                              float v1 = 1) const;
    // A texture of A8R8G8B8 texels given row by row.
    IDirect3DTexture9* Texture(uint32_t width, uint32_t height,
                               const std::vector<uint32_t>& texels,
                               D3DFORMAT format = D3DFMT_A8R8G8B8);
    // A 4 x 4 texture of four coloured quadrants (red, green / blue, white).
    IDirect3DTexture9* Quadrants();

    // The back buffer (or a target) read through a lock.
    Image ReadBack(IDirect3DSurface9* surface = nullptr);
    // A lit grid of n x n quads in the plane z, facing the camera (normal -z), clockwise.
    std::vector<LVertex> Grid(float x0, float y0, float x1, float y1, float z, int n,
                              D3DCOLOR colour) const;
    // Camera at the origin looking along +z, 60 degrees vertical field of view.
    void Perspective(float zn = 0.5f, float zf = 50.0f);
    // Stage 0 takes the diffuse colour only; lighting and culling off.
    void PlainStates();

    // Compares with golden/<name>.png: every channel within `tolerance`.
    void ExpectGolden(const std::string& name, const Image& image, int tolerance = 3);

    OpenGLDriver driver{OpenGLPresentation::Headless};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<IUnknown*> held; // released at the end
};
} // namespace platform::test
