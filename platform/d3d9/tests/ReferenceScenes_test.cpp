// Reference scenes drawn through the device interface alone on the OpenGL device, each
// compared with its golden image (tests/golden/<scene>.png, made by make-golden-images).
#include "GLFixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

using namespace platform;
using namespace platform::test;

namespace
{
// SetRenderState and SetSamplerState take 32-bit integers, so a float has to travel as its bit
// pattern: 2.0f becomes 0x40000000, not 2.
uint32_t F(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// Direct3D multiplies row vectors from the left, so the offset sits in the last row and is added
// through the vector's fourth component, 1.
D3DMATRIX Translation(float x, float y, float z)
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A floor from z = 1 to z = 30 at y = -1, seen from the origin (fog scenes).
std::vector<LVertex> Floor(D3DCOLOR colour)
{
    const LVertex nl{-6, -1, 1, 0, 1, 0, colour, 0, 1}, nr{6, -1, 1, 0, 1, 0, colour, 1, 1};
    const LVertex fl{-6, -1, 30, 0, 1, 0, colour, 0, 0}, fr{6, -1, 30, 0, 1, 0, colour, 1, 0};
    // Both triangles run clockwise as seen from above, which is Direct3D's front face.
    return {fl, fr, nl, nl, fr, nr};
}

// Draws a white grid with one light and a shiny grey material. The three light scenes share it, so
// their pictures differ through the light type alone. Fixed-function lighting is worked out at the
// vertices and interpolated, so the grid's vertices shape the result.
void Lit(GLTest& t, const D3DLIGHT9& light)
{
    IDirect3DDevice9* d = t.Device();
    t.Perspective();
    D3DMATERIAL9 material{};
    material.Diffuse = {0.6f, 0.6f, 0.6f, 1};
    material.Ambient = {1, 1, 1, 1};
    material.Specular = {1, 1, 1, 1};
    material.Power = 16;
    d->SetMaterial(&material);
    d->SetRenderState(D3DRS_LIGHTING, 1);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF101010);
    d->SetRenderState(D3DRS_SPECULARENABLE, 1);
    // By default the diffuse value comes from the vertex colour, and the grid's white would then
    // replace the material's 0.6.
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetLight(0, &light);
    d->LightEnable(0, true);
    ASSERT_EQ(t.DrawL(t.Grid(-2, -2, 2, 2, 3, 16, 0xFFFFFFFF)), D3D_OK);
}

// Fills the fields for every light type, and the type decides which count: a directional light
// ignores position, range and attenuation, and a point light ignores the direction and the cone
// angles.
D3DLIGHT9 Light(D3DLIGHTTYPE type)
{
    D3DLIGHT9 l{};
    l.Type = type;
    l.Diffuse = {1.0f, 0.8f, 0.6f, 1};
    l.Specular = {0.5f, 0.5f, 0.5f, 1};
    l.Ambient = {0.1f, 0.1f, 0.2f, 1};
    l.Position = {0.5f, 0.5f, 1.5f};
    l.Direction = {0.2f, -0.3f, 1.0f};
    l.Range = 10;
    // Brightness is divided by 0.2 + 0.3 * distance: at distance 1.5 that is 0.65, a factor of
    // about 1.54.
    l.Attenuation0 = 0.2f;
    l.Attenuation1 = 0.3f;
    l.Falloff = 1;
    // Cone angles in radians. The inner one must not exceed the outer one; between them the light
    // fades out.
    l.Theta = 0.3f;
    l.Phi = 0.8f;
    return l;
}

// Multiplies the texture by the diffuse colour, so a white quad shows the texture unchanged and a
// coloured one tints it. The binding stays in place until the test clears the stages after the
// scene.
void Textured(GLTest& t, IDirect3DTexture9* texture)
{
    IDirect3DDevice9* d = t.Device();
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// The mode argument names the render state, vertex or table fog, and value names the formula put
// into it, so one function serves four scenes.
void Fog(GLTest& t, D3DRENDERSTATETYPE mode, D3DFOGMODE value)
{
    IDirect3DDevice9* d = t.Device();
    t.Perspective();
    d->SetRenderState(D3DRS_FOGENABLE, 1);
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFF8080C0);
    d->SetRenderState(mode, value);
    // Linear fog uses start and end, the exponential formulas use the density. At a distance of
    // 10, linear keeps (20 - 10) / 18 = 0.56 of the surface colour, exp keeps e^-1.5 = 0.22 and
    // exp2 keeps e^-2.25 = 0.11.
    d->SetRenderState(D3DRS_FOGSTART, F(2.0f));
    d->SetRenderState(D3DRS_FOGEND, F(20.0f));
    d->SetRenderState(D3DRS_FOGDENSITY, F(0.15f));
    ASSERT_EQ(t.DrawL(Floor(0xFF20A020)), D3D_OK);
}

// Five quads, each with one stage operation on a texture and the diffuse colour.
void StageOps(GLTest& t)
{
    IDirect3DDevice9* d = t.Device();
    d->SetTexture(0, t.Quadrants());
    // The alpha of 0x80 serves the factor blend and the replicated argument below; the grey of
    // 0x40 serves the sums.
    d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80404040);
    struct Op
    {
        uint32_t op, arg1, arg2;
    };
    // Each row is one operation with its two arguments. Examples: the signed add turns a texture
    // channel of 0xFF into 0xFF + 0x40 - 0x80 = 0xBF, and the last row ignores the texture and
    // gives a flat grey of 0x80, the factor's alpha copied to the colour channels.
    const Op ops[] = {{D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR},
                      {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                      {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                      {D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                      {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE | D3DTA_COMPLEMENT},
                      {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_TFACTOR},
                      {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE},
                      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE}};
    // Eight quads of 16 x 32 pixels fill the target in two rows of four; number 5 starts at (16,
    // 32).
    for (int i = 0; i < 8; ++i)
    {
        d->SetTextureStageState(0, D3DTSS_COLOROP, ops[i].op);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, ops[i].arg1);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, ops[i].arg2);
        const float x = float(i % 4) * 16, y = float(i / 4) * 32;
        ASSERT_EQ(t.DrawT(t.Quad(x, y, x + 16, y + 32, 0xFF3060C0)), D3D_OK);
    }
    // Two stages: the texture modulated, then lerped towards the texture factor by the
    // diffuse alpha through the temporary register.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Argument 1 is still the texture, left by the last row of the table, so just the operation
    // and argument 2 change.
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_LERP);
    // Lerp gives arg0 * arg1 + (1 - arg0) * arg2. With the diffuse alpha 0x80 and a white texel,
    // red and green become about 128 + 32 = 160, and blue, which the first stage made 0, becomes
    // 32.
    d->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // The second stage needs an alpha operation of its own, as it is disabled by default on stages
    // above 0.
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(t.DrawT(t.Quad(20, 20, 44, 44, 0x80FFFF00)), D3D_OK);
}

// One picture. The name is both the golden image's name and the ending of the test's name, so it
// must be unique and hold just letters, digits and underscores. The draw function is called with
// the scene open and must return with it open.
struct Scene
{
    const char* name;
    std::function<void(GLTest&)> draw;
};

// The position in this table is the test parameter. Entries start from plain states, a black
// target, depth 1 and stencil 0, which the test sets up before the call.
const Scene kScenes[] = {
    {"clears_and_viewports",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         const D3DVIEWPORT9 left{4, 8, 24, 40, 0, 1}, right{36, 4, 20, 20, 0, 1};
         d->SetViewport(&left);
         // A clear without rectangles fills the viewport, not the target: columns 4 to 27 and rows
         // 8 to 47.
         d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC04020, 1, 0);
         d->SetViewport(&right);
         // Both rectangles reach outside the right viewport, columns 36 to 55 and rows 4 to 23,
         // and are cut to it: the first leaves 36 to 43 by 4 to 9, the second 50 to 55 by 16 to
         // 23.
         const D3DRECT rects[2] = {{30, 0, 44, 10}, {50, 16, 64, 64}};
         d->Clear(2, rects, D3DCLEAR_TARGET, 0xFF20C040, 1, 0);
         // A triangle in the right viewport, in its own coordinates.
         t.Perspective();
         d->SetViewport(&right);
         const LVertex a{-1, 1, 3, 0, 0, -1, 0xFFFFFF00, 0, 0}, b{1, 1, 3, 0, 0, -1, 0xFF00FFFF, 0, 0},
             c{0, -1, 3, 0, 0, -1, 0xFFFF00FF, 0, 0};
         ASSERT_EQ(t.DrawL({a, b, c}), D3D_OK);
     }},
    {"address_modes",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         Textured(t, t.Quadrants());
         d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF808000);
         const uint32_t modes[4] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP,
                                    D3DTADDRESS_BORDER};
         // Coordinates from -1 to 2 show three texture widths per quad, so the area outside 0 to 1
         // is visible on all sides of the middle tile. The border colour set above matters to the
         // last mode alone.
         for (int i = 0; i < 4; ++i)
         {
             d->SetSamplerState(0, D3DSAMP_ADDRESSU, modes[i]);
             d->SetSamplerState(0, D3DSAMP_ADDRESSV, modes[i]);
             const float x = float(i % 2) * 32, y = float(i / 2) * 32;
             ASSERT_EQ(t.DrawT(t.Quad(x, y, x + 32, y + 32, 0xFFFFFFFF, 0.5f, -1, -1, 2, 2)),
                       D3D_OK);
         }
     }},
    {"mirror_once",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         Textured(t, t.Quadrants());
         // Mirrors about 0 and then clamps at a distance of 1. With 4 units across 64 pixels, the
         // mirrored copies fill pixels 16 to 47 and the edge texels are stretched outwards from
         // there.
         d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRRORONCE);
         d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE);
         ASSERT_EQ(t.DrawT(t.Quad(0, 0, 64, 64, 0xFFFFFFFF, 0.5f, -2, -2, 2, 2)), D3D_OK);
     }},
    {"filters_and_mipmaps",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         Textured(t, t.Quadrants());
         ASSERT_EQ(t.DrawT(t.Quad(0, 0, 32, 32, 0xFFFFFFFF)), D3D_OK);
         d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
         d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
         ASSERT_EQ(t.DrawT(t.Quad(32, 0, 64, 32, 0xFFFFFFFF)), D3D_OK);
         // Levels of different colours: a 64 x 64 texture drawn at 8 x 8 takes level 3.
         IDirect3DTexture9* chain = nullptr;
         // A level count of 0 asks for the full chain: 64, 32, 16, 8, 4, 2 and 1 make 7 levels,
         // one for each colour below.
         ASSERT_EQ(d->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &chain), D3D_OK);
         t.held.push_back(chain);
         const uint32_t colours[7] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                      0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
         for (uint32_t l = 0; l < chain->GetLevelCount(); ++l)
         {
             // The surface returned carries a reference, given back at the end of each round.
             IDirect3DSurface9* s = nullptr;
             chain->GetSurfaceLevel(l, &s);
             D3DSURFACE_DESC desc{};
             s->GetDesc(&desc);
             D3DLOCKED_RECT r{};
             s->LockRect(&r, nullptr, 0);
             for (uint32_t y = 0; y < desc.Height; ++y)
                 for (uint32_t x = 0; x < desc.Width; ++x)
                     std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch + x * 4, &colours[l], 4);
             s->UnlockRect();
             s->Release();
         }
         d->SetTexture(0, chain);
         // Without a mip filter Direct3D samples level 0 whatever the size, and the quads below
         // would all be red.
         d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
         d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
         ASSERT_EQ(t.DrawT(t.Quad(4, 40, 12, 48, 0xFFFFFFFF)), D3D_OK);
         // A bias of -1 turns level 3 into level 2, so the same size now shows blue instead of
         // yellow.
         d->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, F(-1.0f));
         ASSERT_EQ(t.DrawT(t.Quad(20, 40, 28, 48, 0xFFFFFFFF)), D3D_OK);
         d->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, F(0.0f));
         // The value is the most detailed level allowed. At 24 pixels the 64-texel texture would
         // take a level near 1, but the limit raises it to 5, which is cyan.
         d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 5);
         ASSERT_EQ(t.DrawT(t.Quad(36, 36, 60, 60, 0xFFFFFFFF)), D3D_OK);
     }},
    {"light_directional", [](GLTest& t) { Lit(t, Light(D3DLIGHT_DIRECTIONAL)); }},
    {"light_point", [](GLTest& t) { Lit(t, Light(D3DLIGHT_POINT)); }},
    {"light_spot", [](GLTest& t) { Lit(t, Light(D3DLIGHT_SPOT)); }},
    {"alpha_blend_and_test",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         ASSERT_EQ(t.DrawT(t.Quad(4, 4, 40, 40, 0xFFFF0000)), D3D_OK);
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         // With alpha 0x80 the overlap becomes about half blue and half red: blue 128, red 127.
         ASSERT_EQ(t.DrawT(t.Quad(20, 20, 60, 60, 0x800000FF)), D3D_OK);
         // Blending goes off before the ramp, so its alpha decides which pixels are kept and does
         // not change their colour.
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
         // An alpha ramp cut at 0x80.
         d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
         d->SetRenderState(D3DRS_ALPHAREF, 0x80);
         d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
         std::vector<TVertex> ramp = t.Quad(0, 44, 64, 64, 0xFF00FF00);
         // The left corners get alpha 0 and the right ones 0xFF. Interpolated over 64 pixels,
         // alpha reaches 0x80 near x = 32, so the left half is discarded.
         for (TVertex& v : ramp)
             v.colour = v.x < 1 ? 0x0000FF00 : 0xFF00FF00;
         ASSERT_EQ(t.DrawT(ramp), D3D_OK);
     }},
    {"fog_linear_vertex", [](GLTest& t) { Fog(t, D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR); }},
    {"fog_exp_vertex", [](GLTest& t) { Fog(t, D3DRS_FOGVERTEXMODE, D3DFOG_EXP); }},
    {"fog_linear_table", [](GLTest& t) { Fog(t, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR); }},
    {"fog_exp2_table", [](GLTest& t) { Fog(t, D3DRS_FOGTABLEMODE, D3DFOG_EXP2); }},
    {"stage_operations", [](GLTest& t) { StageOps(t); }},
    {"generated_coordinates",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         t.Perspective();
         Textured(t, t.Quadrants());
         // Camera-space position, scaled and moved by the texture matrix.
         d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         // Gives u = 0.25x + 0.5 and v = -0.25y + 0.5. The minus sign is needed because y points
         // up and v points down: the corner (-2, 2) gets (0, 0) and (0, 0) gets (0.5, 0.5).
         D3DMATRIX m = Translation(0.5f, 0.5f, 0);
         m.m[0][0] = 0.25f;
         m.m[1][1] = -0.25f;
         d->SetTransform(D3DTS_TEXTURE0, &m);
         ASSERT_EQ(t.DrawL(t.Grid(-2, 0, 0, 2, 3, 4, 0xFFFFFFFF)), D3D_OK);
         // Projected coordinates: (u, v, w) divided by w.
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
         // The offset of 0.5 stands in the z row here, so it is multiplied by z and survives the
         // division: u = (0.5x + 0.5z) / z = 0.5x / z + 0.5. At x = 2 and z = 3 that is 0.83.
         D3DMATRIX p{};
         p.m[0][0] = 0.5f;
         p.m[1][1] = -0.5f;
         p.m[2][0] = 0.5f;
         p.m[2][1] = 0.5f;
         p.m[2][2] = 1.0f;
         d->SetTransform(D3DTS_TEXTURE0, &p);
         ASSERT_EQ(t.DrawL(t.Grid(0, 0, 2, 2, 3, 4, 0xFFFFFFFF)), D3D_OK);
         // Camera-space normals of a tilted grid.
         d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         // Half scale and half offset map a normal's range of -1 to 1 onto texture coordinates
         // from 0 to 1.
         D3DMATRIX n = Translation(0.5f, 0.5f, 0);
         n.m[0][0] = 0.5f;
         n.m[1][1] = 0.5f;
         d->SetTransform(D3DTS_TEXTURE0, &n);
         std::vector<LVertex> tilted = t.Grid(-2, -2, 2, 0, 3, 4, 0xFFFFFFFF);
         for (LVertex& v : tilted)
         {
             // The normal leans with x, from -0.6 at the left edge to 0.6 at the right, so the
             // coordinate changes across the grid.
             v.nx = v.x * 0.3f;
             v.ny = 0.5f;
         }
         ASSERT_EQ(t.DrawL(tilted), D3D_OK);
     }},
    {"vertex_blending",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         t.Perspective();
         // The member order must match the vertex format below: position, one blend weight, then
         // the diffuse colour.
         struct BVertex
         {
             float x, y, z, weight;
             D3DCOLOR colour;
         };
         const D3DMATRIX left = Translation(-1.0f, 0, 0), up = Translation(0, 1.0f, 1.0f);
         d->SetTransform(D3DTS_WORLD, &left);
         d->SetTransform(D3DTS_WORLD1, &up);
         // One weight blends two matrices: the weight goes to the first world matrix and the rest,
         // 1 - weight, to the second.
         d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
         // The last vertex has weight 0.5 and lands halfway between its two transformed places:
         // (0, -1, 3) and (1, 0, 4) give (0.5, -0.5, 3.5). Weights 1 and 0 follow one matrix
         // alone.
         const std::vector<BVertex> v = {{-1, 1, 3, 1.0f, 0xFFFF0000},  {1, 1, 3, 0.0f, 0xFF00FF00},
                                         {-1, -1, 3, 1.0f, 0xFF0000FF}, {-1, -1, 3, 1.0f, 0xFF0000FF},
                                         {1, 1, 3, 0.0f, 0xFF00FF00},   {1, -1, 3, 0.5f, 0xFFFFFFFF}};
         IDirect3DVertexBuffer9* vb = nullptr;
         const uint32_t fvf = D3DFVF_XYZB1 | D3DFVF_DIFFUSE;
         ASSERT_EQ(d->CreateVertexBuffer(uint32_t(v.size() * sizeof(BVertex)), 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
         t.held.push_back(vb);
         void* data = nullptr;
         vb->Lock(0, 0, &data, D3DLOCK_DISCARD);
         std::memcpy(data, v.data(), v.size() * sizeof(BVertex));
         vb->Unlock();
         d->SetFVF(fvf);
         d->SetStreamSource(0, vb, 0, sizeof(BVertex));
         ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
     }},
    {"stencil",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         d->SetRenderState(D3DRS_STENCILENABLE, 1);
         d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
         d->SetRenderState(D3DRS_STENCILREF, 1);
         d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
         // The first quad writes stencil 1 into columns and rows 16 to 47 without touching the
         // colour.
         d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
         ASSERT_EQ(t.DrawT(t.Quad(16, 16, 48, 48, 0xFFFFFFFF)), D3D_OK);
         d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
         // Orange appears just where the stencil is 1, columns 16 to 31 of the marked square, and
         // raises it to 2 there.
         d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
         d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
         ASSERT_EQ(t.DrawT(t.Quad(0, 0, 32, 64, 0xFFFF8000)), D3D_OK);
         // Blue is then kept out where the stencil is 2, so it leaves columns 24 to 31 of rows 16
         // to 39 orange.
         d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
         d->SetRenderState(D3DRS_STENCILREF, 2);
         ASSERT_EQ(t.DrawT(t.Quad(24, 8, 64, 40, 0xFF0080FF)), D3D_OK);
     }},
    {"scissor_and_colour_mask",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         // Right and bottom are exclusive, so the full-size quad leaves white in columns 10 to 39
         // and rows 20 to 49.
         const RECT r{10, 20, 40, 50};
         d->SetScissorRect(&r);
         d->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
         ASSERT_EQ(t.DrawT(t.Quad(0, 0, 64, 64, 0xFFFFFFFF)), D3D_OK);
         d->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
         d->SetRenderState(D3DRS_COLORWRITEENABLE, 0x2 | 0x8); // green only
         // Black turns green, but where this quad crosses the white one the picture stays white,
         // because red and blue keep their old values.
         ASSERT_EQ(t.DrawT(t.Quad(32, 0, 64, 32, 0xFFFFFFFF)), D3D_OK);
         d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
     }},
    {"render_to_texture",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         IDirect3DTexture9* target = nullptr;
         ASSERT_EQ(d->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
         t.held.push_back(target);
         IDirect3DSurface9 *surface = nullptr, *back = nullptr;
         target->GetSurfaceLevel(0, &surface);
         d->GetRenderTarget(0, &back);
         // The scene is closed around each change of target and opened again for the next one.
         d->EndScene();
         ASSERT_EQ(d->SetRenderTarget(0, surface), D3D_OK);
         // The 32 x 32 target is drawn without a depth buffer. It is not attached again, so the
         // last quad is drawn without one too.
         d->SetDepthStencilSurface(nullptr);
         d->BeginScene();
         d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202080, 1, 0);
         ASSERT_EQ(t.DrawT(t.Quad(0, 0, 16, 16, 0xFFFFFF00)), D3D_OK);
         ASSERT_EQ(t.DrawT(t.Quad(16, 16, 32, 32, 0xFF00FF00)), D3D_OK);
         d->EndScene();
         // The back buffer has to return before the texture is bound for sampling, since a texture
         // must not be read while it is the render target. This also restores the full viewport.
         d->SetRenderTarget(0, back);
         back->Release();
         surface->Release();
         d->BeginScene();
         Textured(t, target);
         ASSERT_EQ(t.DrawT(t.Quad(8, 8, 56, 56, 0xFFFFFFFF)), D3D_OK);
     }},
    {"cube_faces",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         IDirect3DCubeTexture9* cube = nullptr;
         ASSERT_EQ(d->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube), D3D_OK);
         t.held.push_back(cube);
         // In the order of the face numbers: +X, -X, +Y, -Y, +Z, -Z. Positive faces are bright and
         // negative ones dark, so a swapped pair is easy to see.
         const D3DCOLOR colours[6] = {0xFFFF0000, 0xFF800000, 0xFF00FF00,
                                      0xFF008000, 0xFF0000FF, 0xFF000080};
         IDirect3DSurface9* back = nullptr;
         d->GetRenderTarget(0, &back);
         d->EndScene();
         for (uint32_t f = 0; f < 6; ++f)
         {
             IDirect3DSurface9* face = nullptr;
             cube->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, &face);
             d->SetRenderTarget(0, face);
             d->Clear(0, nullptr, D3DCLEAR_TARGET, colours[f], 1, 0);
             // A white mark in the top-left corner of each face.
             d->BeginScene();
             t.DrawT(t.Quad(0, 0, 2, 2, 0xFFFFFFFF));
             d->EndScene();
             face->Release();
         }
         d->SetRenderTarget(0, back);
         back->Release();
         d->BeginScene();
         d->SetTexture(0, cube);
         // The vertices below carry no colour, so the texture is shown alone instead of being
         // multiplied.
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         // Six quads with three-component coordinates pointing at each face's corner.
         struct CVertex
         {
             float x, y, z, rhw;
             float s, t, r;
         };
         const uint32_t fvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | (1u << 16); // one set of 3
         std::vector<CVertex> v;
         for (int f = 0; f < 6; ++f)
         {
             // Pixel centres lie on whole numbers, so half a pixel is taken off to put the edges
             // between pixels. Face 4 starts at (21.5, 31.5) and fills columns 22 to 37.
             const float x = float(f % 3) * 20 + 2 - 0.5f, y = float(f / 3) * 30 + 2 - 0.5f;
             // (sc, tc): the face's coordinates from its top-left corner at (-1, -1).
             const auto at = [&](float px, float py, float sc, float tc) {
                 // Turns a place on the face into a direction, the reverse of how a cube lookup
                 // picks its face. For face 0 the corner (-0.9, -0.9) becomes (1, 0.9, 0.9): x is
                 // the largest part, so the lookup lands on +X.
                 switch (f)
                 {
                 case 0:
                     return CVertex{px, py, 0.5f, 1, 1, -tc, -sc};
                 case 1:
                     return CVertex{px, py, 0.5f, 1, -1, -tc, sc};
                 case 2:
                     return CVertex{px, py, 0.5f, 1, sc, 1, tc};
                 case 3:
                     return CVertex{px, py, 0.5f, 1, sc, -1, -tc};
                 case 4:
                     return CVertex{px, py, 0.5f, 1, sc, -tc, 1};
                 default:
                     return CVertex{px, py, 0.5f, 1, -sc, -tc, -1};
                 }
             };
             // Staying at 0.9 keeps one component the largest. At 1 the corners would tie between
             // faces, and the choice of face would be left to chance.
             const CVertex tl = at(x, y, -0.9f, -0.9f), tr = at(x + 16, y, 0.9f, -0.9f);
             const CVertex bl = at(x, y + 16, -0.9f, 0.9f), br = at(x + 16, y + 16, 0.9f, 0.9f);
             v.insert(v.end(), {tl, tr, bl, bl, tr, br});
         }
         IDirect3DVertexBuffer9* vb = nullptr;
         ASSERT_EQ(d->CreateVertexBuffer(uint32_t(v.size() * sizeof(CVertex)), 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
         t.held.push_back(vb);
         void* data = nullptr;
         vb->Lock(0, 0, &data, 0);
         std::memcpy(data, v.data(), v.size() * sizeof(CVertex));
         vb->Unlock();
         d->SetFVF(fvf);
         d->SetStreamSource(0, vb, 0, sizeof(CVertex));
         // Six faces of two triangles each.
         ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12), D3D_OK);
     }},
    {"read_backs_and_stretch",
     [](GLTest& t) {
         IDirect3DDevice9* d = t.Device();
         ASSERT_EQ(t.DrawT(t.Quad(0, 0, 16, 16, 0xFFFF0000)), D3D_OK);
         ASSERT_EQ(t.DrawT(t.Quad(16, 0, 32, 16, 0xFF00FF00)), D3D_OK);
         // Copies run outside the scene, so the draws above are closed first.
         d->EndScene();
         IDirect3DSurface9* back = nullptr;
         d->GetRenderTarget(0, &back);
         // Read into system memory, then into a texture that is drawn below.
         IDirect3DSurface9* memory = nullptr;
         // GetRenderTargetData needs a system-memory surface with the size and format of the
         // render target.
         ASSERT_EQ(d->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &memory), D3D_OK);
         ASSERT_EQ(d->GetRenderTargetData(back, memory), D3D_OK);
         IDirect3DSurface9* plain = nullptr;
         ASSERT_EQ(d->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain), D3D_OK);
         // UpdateSurface copies the other way, from system memory to a default-pool surface.
         ASSERT_EQ(d->UpdateSurface(memory, nullptr, plain, nullptr), D3D_OK);
         // The upper strip stretched twice as high into the lower half.
         const RECT from{0, 0, 32, 16}, to{0, 32, 32, 64}, to2{32, 32, 64, 48};
         // Copies go through plain because StretchRect does not allow one surface to be both
         // source and destination. The strip of 32 x 16 becomes 32 x 32 here, so rows 32 to 63
         // show red and green side by side.
         ASSERT_EQ(d->StretchRect(back, &from, plain, &to, D3DTEXF_POINT), D3D_OK);
         ASSERT_EQ(d->StretchRect(plain, &to, back, &to, D3DTEXF_POINT), D3D_OK);
         // Source and destination are both 32 x 16, so the linear filter has nothing to blend and
         // the strip should arrive unchanged.
         ASSERT_EQ(d->StretchRect(back, &from, plain, &to2, D3DTEXF_LINEAR), D3D_OK);
         ASSERT_EQ(d->StretchRect(plain, &to2, back, &to2, D3DTEXF_NONE), D3D_OK);
         memory->Release();
         plain->Release();
         back->Release();
         // The test ends the scene after this function returns, so one must be open.
         d->BeginScene();
     }},
};

// The parameter is an index into the scene table rather than the scene itself; the test and the
// name function both look it up there.
class ReferenceScenes : public GLTest, public ::testing::WithParamInterface<size_t>
{
};
} // namespace

// Draws one scene and compares the back buffer with its golden image. The device is made first,
// then the plain states and the clear, so a scene sets just what it is about.
TEST_P(ReferenceScenes, MatchTheirGoldenImages)
{
    const Scene& scene = kScenes[GetParam()];
    ASSERT_NE(Device(), nullptr);
    PlainStates();
    // The stencil is cleared as well, since the stencil scene counts up from 0.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                            0xFF000000, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    scene.draw(*this);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Bound textures and the vertex buffer below are taken off the device, so it holds no
    // reference to the scene's resources when they are released.
    for (uint32_t s = 0; s < 8; ++s)
        device->SetTexture(s, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    ExpectGolden(scene.name, ReadBack());
}

// The range ends before the table's length, which is computed, so a scene added to the table
// becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceScenes,
                         ::testing::Range(size_t(0), sizeof kScenes / sizeof kScenes[0]),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Names the test after its scene, so a failure shows the picture's
                             // name instead of a number.
                             return std::string(kScenes[info.param].name);
                         });
