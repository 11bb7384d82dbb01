#pragma once
// Free helpers shared by the graphics code: angles, colours and a view test, scene-graph
// walks, texture and surface helpers, shader programs from "shader//" files, resources, file
// listing and path helpers, and a small pixel canvas for textures drawn by the CPU.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class GraphicDataEntry;
class NiAVObject;
class NiCamera;
class NiColor;
class NiD3DPixelShader;
class NiD3DVertexShader;
class NiDX9Renderer;
class NiParticleSystem;
class NiPixelData;
class NiGeometry;
class NiPoint3;
class NiRenderedTexture;
class NiRenderer;
class NiScreenSpaceCamera;
class NiShader;
class NiSourceTexture;
class NiTexture;

namespace platform
{
struct IDirect3DSurface9;
struct IDirect3DTexture9;
} // namespace platform

// ---- angles, colours and tests ------------------------------------------------------------
// Callers pass (y, x) of a direction; radians.
float HeadingAngleFromDirection(float p, float q);
float TiltAngle(const NiPoint3& direction, float angle);
void ClampColor(float& r, float& g, float& b);
int32_t FilterTypeFromSetting(int32_t setting);
// False when the sphere lies wholly outside the camera's left, right, top or bottom plane.
bool ObjectInViewSides(const NiCamera& camera, const NiPoint3& center, float radius);
float FadeFactor(float value, float limit, float fraction);

// ---- scene-graph walks ---------------------------------------------------------------------
void ComputeModelBox(NiAVObject* node, NiPoint3& min, NiPoint3& max);
NiAVObject* FindCollisionObject(NiAVObject* node);
bool HasBlendedGeometry(NiAVObject* node);
// Without asShaderMap the base texture becomes the texture; with it a shader map with the
// texture is set at the index.
void SetBaseTexture(NiAVObject* node, NiTexture* texture, bool asShaderMap, uint32_t index);
bool SetTextureFromResource(NiAVObject* node, const std::string& group, const std::string& name,
                            bool asShaderMap, uint32_t index);
// which: 0 ambient, 1 diffuse, 2 specular, 3 emissive.
void SetMaterialColor(NiAVObject* node, const NiColor& color, int32_t which);
void SetCycleType(NiAVObject* node, uint32_t type);
// Marks the subtree's geometry data static or volatile and has the renderer precache it;
// app-culled objects are skipped with their children.
void PrecacheGeometry(NiAVObject* node);
// Draws every triangle shape and strip that is not app-culled, with the shader for this draw
// only when one is given.
void DrawWithShader(NiRenderer* renderer, NiAVObject* node, NiShader* shader);
// The same with a shader for skinned geometry and one for geometry without a skin (a model's
// rigid parts); either may be null, then that geometry keeps its own.
void DrawWithShaders(NiRenderer* renderer, NiAVObject* node, NiShader* skinned, NiShader* rigid);
// Gives every such geometry the shader and draws it directly; first receives the first one met.
void DrawTriGeometryWithShader(NiRenderer* renderer, NiAVObject* node, NiShader* shader,
                               NiPointer<NiGeometry>& first);
// Binds the shader to every geometry except particle systems.
void AssignShaderRecursive(NiAVObject* node, NiShader* shader);
// Starts (on) or stops every emitter controller of the subtree's particle systems.
void EnableEmitters(NiAVObject* node, bool on);
// Takes every emitter out of the system together with the controllers that drive it by name.
void RemoveAllEmitters(NiParticleSystem* system);

// ---- textures and surfaces -------------------------------------------------------------------
platform::IDirect3DTexture9* CreateTexture(uint32_t width, uint32_t height, bool mipmaps,
                                           bool compressed);
platform::IDirect3DTexture9* CopyTexture(platform::IDirect3DTexture9* source, bool mipmaps,
                                         bool compressed);
NiPointer<NiTexture> CreateEngineTexture(uint32_t width, uint32_t height, bool mipmaps, bool compressed);
NiPointer<NiTexture> CopyEngineTexture(NiTexture* source, bool mipmaps, bool compressed);
platform::IDirect3DTexture9* LoadTextureFile(const std::string& path, bool fullChain,
                                             bool compressed);
NiPointer<NiTexture> LoadEngineTexture(const std::string& path, bool fullChain, bool compressed);
// The Direct3D texture behind an engine texture; null for none or another kind.
platform::IDirect3DTexture9* GetD3DTexture(NiTexture* texture);
// An engine texture taking over the Direct3D texture's reference (released without renderer).
NiPointer<NiTexture> WrapD3DTexture(platform::IDirect3DTexture9* texture);
// Stretch copy with linear filtering; the mode says what source and destination are:
// 0..2 engine texture, 3..5 Direct3D texture, 6..8 surface as source; within each three
// engine texture, Direct3D texture, surface as destination.
bool CopySurface(void* source, void* destination, int32_t mode);
// Copies level 0 of the 32-bit source into the destination at (x, y), the first three bytes of
// each pixel as they are. With the colour key the alpha becomes 0 where those bytes equal the
// key and 255 elsewhere, and then every pixel of the copied rows with alpha 0 gets the fill
// bytes; without it the source alpha stays. False when the source does not fit at (x, y).
bool CopyTextureRegion(platform::IDirect3DTexture9* source,
                       platform::IDirect3DTexture9* destination, uint32_t x, uint32_t y,
                       bool colorKey, const uint8_t key[3], const uint8_t fill[3]);
// A new managed A8R8G8B8 texture of the source's size with one level, the source copied into it
// with the default filter and the key colour (32-bit ARGB) made transparent; null when the copy
// cannot be made or the source is smaller than 2 x 2. The source stays the caller's.
platform::IDirect3DTexture9* ConvertColorKey(platform::IDirect3DTexture9* source, uint32_t key);
// Draws the screen camera's objects into the target (cleared first) and, with restore, makes
// the back buffer the target again; false when the target cannot be set.
bool DrawScreenPass(NiRenderedTexture* target, NiScreenSpaceCamera* camera, bool restore);

// ---- shader programs -------------------------------------------------------------------------
// Assembles "shader//<name>.vsh" (".psh") into the holder unless it holds one already.
bool CreateVertexShaderFromFile(NiDX9Renderer* renderer, NiPointer<NiD3DVertexShader>& holder,
                                const std::string& name);
bool CreatePixelShaderFromFile(NiDX9Renderer* renderer, NiPointer<NiD3DPixelShader>& holder,
                               const std::string& name);

// ---- resources, files and text -------------------------------------------------------------------
// Loads the resource when the table has not loaded it ("load graphic data (#/#) failed" when
// that fails) and returns its entry, or null.
GraphicDataEntry* GetGraphicResource(const std::string& group, const std::string& name);
bool IsImageFileName(const std::string& name);
// Calls visit(path, name) for every file in the folder (given with or without a trailing
// separator): the file's path and its own name, in the folder listing's order; with recursive,
// subfolders are walked where the listing meets them.
void ForEachFile(const std::string& folder, bool recursive,
                 const std::function<void(const std::string& path, const std::string& name)>& visit);
// Whether the file name ends in a dot and the extension, in any letter case.
bool HasExtension(std::string_view name, std::string_view extension);
// Appends every file below the folder whose extension (without its dot) equals the given one
// in any letter case; subfolders are walked where they are met, in the folder listing's order.
void ListFilesByExtension(const std::string& folder, const std::string& extension,
                          bool recursive, std::vector<std::string>& list);
// The file name without folder and extension; false when it does not fit 260 characters.
bool FileTitle(const std::string& path, std::string& title);
// The path's folder without a trailing separator, minus its first baseLength characters; "."
// when nothing is left.
bool RelativeFolder(const std::string& path, size_t baseLength, std::string& folder);
std::u16string ToWideString(const std::string& text);
void LogWithArgument(bool translate, const std::u16string& message,
                     const std::u16string& argument);

// ---- pixel canvas ------------------------------------------------------------------------------
// A one-level texture over fresh, cleared pixel data in the depth of what is drawn into:
// 16-bit (A1R5G5B5) while the renderer's current target has 16 bits per pixel, else 32-bit.
// False, with both left empty, for a zero size or when the texture cannot be made.
bool CreateTargetDepthTexture(uint32_t width, uint32_t height, NiPointer<NiPixelData>& pixelData,
                              NiPointer<NiSourceTexture>& texture);

class PixelCanvas
{
public:
    PixelCanvas();
    ~PixelCanvas();
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    bool Create(uint32_t width, uint32_t height);
    void Fill(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
    void SetPixel(int32_t x, int32_t y, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
    void SetPixelAt(uint32_t index, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
    // Copies the pixels into the texture and raises its revision, unless they are the same.
    void Upload();
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c0, uint8_t c1,
                  uint8_t c2, uint8_t c3);
    void DrawCircle(int32_t cx, int32_t cy, int32_t radius, uint8_t c0, uint8_t c1, uint8_t c2,
                    uint8_t c3);
    void Release();

    bool IsCreated() const { return m_Created; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetBytesPerPixel() const { return m_BytesPerPixel; }
    const std::vector<uint8_t>& GetPixels() const { return m_Pixels; }
    NiSourceTexture* GetTexture() const;

private:
    NiPointer<NiSourceTexture> m_Texture;
    NiPointer<NiPixelData> m_PixelData;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_BytesPerPixel = 0;
    uint32_t m_ImageBytes = 0;
    std::vector<uint8_t> m_Pixels;
    bool m_Created = false;
};
