/*
 * Helper functions for graphics code: angle and visibility tests, changes applied across a scene
 * graph, Direct3D textures and shader programs, resource and file lookup, and a canvas drawn on
 * the CPU. Scene-graph helpers mostly pass a lambda to Walk, which visits a subtree parent first.
 * Texture helpers work on raw Direct3D pointers, and thin wrappers hand the result to WrapTexture,
 * which takes over the caller's reference. Failures come back as null or false, with a log entry
 * for shaders and resources. PixelCanvas draws into its own byte buffer, and nothing reaches its
 * texture until Upload.
 */
#include "game/graphics/GraphicUtil.h"

#include "game/data/LogFiles.h"
#include "game/graphics/GraphicDataImpl.h"

#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureData.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/ShaderFactory.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/particle/NiPSysEmitter.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/d3dx9/D3DXShader.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>

namespace
{
constexpr char16_t kSourceFile[] = u"GraphicUtil.cpp";
constexpr float kPi = 3.14159265358979f;

// The file and line sit in the shared log object, so this has to run directly before the log call
// they belong to.
void SetSource(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
}

// Visits the object and, for a node, every non-null child in index order.
template <class F>
void Walk(NiAVObject* object, F&& visit)
{
    // Ends the recursion for null children and lets callers pass a null root. Culled objects are
    // visited like the others; a visitor that cares must test for that itself.
    if (!object)
        return;
    visit(object);
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            Walk(node->GetChildAt(i), visit);
}

// The cast is unchecked: T must be the class that belongs to the property type. Null means that no
// such property was found.
template <class T>
T* FindProperty(NiAVObject* object, uint32_t type)
{
    return static_cast<T*>(object->FindPropertyOfType(type));
}

platform::IDirect3DDevice9* Device()
{
    NiDX9Renderer* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    return renderer ? renderer->GetD3DDevice() : nullptr;
}

NiDX9Renderer* Renderer()
{
    return NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
}

// Null when the renderer has no DX9 data for the texture yet, or when that data is not a plain 2D
// texture. No reference is added here, so callers do not release the result.
platform::IDirect3DTexture9* D3DTextureOf(NiTexture* texture)
{
    if (!texture)
        return nullptr;
    auto* data = dynamic_cast<NiDX9TextureData*>(texture->GetRendererData());
    if (!data)
        return nullptr;
    platform::IDirect3DBaseTexture9* base = data->GetD3DTexture();
    return dynamic_cast<platform::IDirect3DTexture9*>(base);
}

// Takes over the caller's reference. If there is no DX9 renderer to wrap the texture, it is
// released here, so a creating function's result can be passed straight in, null included, without
// a leak.
NiPointer<NiTexture> WrapTexture(platform::IDirect3DTexture9* texture)
{
    NiDX9Renderer* renderer = Renderer();
    if (!texture || !renderer)
    {
        if (texture)
            texture->Release();
        return nullptr;
    }
    NiDX9Direct3DTexturePtr wrapped;
    renderer->CreateTextureFromD3D(wrapped, texture);
    return NiPointer<NiTexture>(wrapped.operator NiDX9Direct3DTexture*());
}

// Assembles "shader//<name><extension>"; the code, or null with the error log written.
platform::ID3DXBuffer* Assemble(const std::string& name, const char* extension,
                                const char16_t* failure)
{
    const std::string path = "shader//" + name + extension;
    platform::ID3DXBuffer* code = nullptr;
    platform::ID3DXBuffer* errors = nullptr;
    const platform::HRESULT hr =
        platform::D3DXAssembleShaderFromFile(path.c_str(), nullptr, nullptr, 0, &code, &errors);
    if (platform::FAILED(hr) || !code)
    {
        // The message stays empty when there is no error buffer. Its length is bounded by the
        // buffer size, so a text without a terminating zero is not read past its end.
        std::string message;
        if (errors && errors->GetBufferPointer())
            message.assign(static_cast<const char*>(errors->GetBufferPointer()),
                           strnlen(static_cast<const char*>(errors->GetBufferPointer()),
                                   errors->GetBufferSize()));
        SetSource(__LINE__);
        LOGFILES().LogErrorArg(false, failure, platform::Cp1252ToUtf16(message));
        if (errors)
            errors->Release();
        if (code)
            code->Release();
        return nullptr;
    }
    // A successful assembly may still deliver a message buffer, which has to be released as well.
    if (errors)
        errors->Release();
    return code;
}
} // namespace

// ---- angles, colours and tests ------------------------------------------------------------------

float HeadingAngleFromDirection(float p, float q)
{
    if (q > -0.0001f && q < 0.0001f)
    {
        if (p == 0.0f)
            return 0.0f;
        return p > 0.0f ? -kPi / 2.0f : kPi / 2.0f;
    }
    return -ApproximateAtan2(p, q);
}

// Builds a vector at right angles to v, turns it about v and returns its elevation, between -pi/2
// and pi/2. For v = (1, 0, 0) and angle 0 the vector is (0, 0, 1) and the result pi/2.
float TiltAngle(const NiPoint3& v, float angle)
{
    // Perpendicular to v because the dot product cancels: -x*x*z - y*y*z + z*(x*x + y*y) = 0. For
    // a vertical v all three parts are 0.
    NiPoint3 w(-v.x * v.z, -v.y * v.z, v.x * v.x + v.y * v.y);
    const float h = HeadingAngleFromDirection(w.y, w.x);
    Matrix33 rotation;
    // The vector's own heading is taken off first, so that angle is not added on top of it.
    rotation.MakeRotation(angle - h, v);
    w = rotation * w;
    const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    // A zero vector, as from a vertical v, is left as it is instead of being divided by 0, and the
    // function then returns 0.
    if (length > 0.0f)
        w = NiPoint3(w.x / length, w.y / length, w.z / length);
    // Rounding can push a unit component slightly past 1, where acos would return NaN.
    const float up = std::clamp(-w.z, -1.0f, 1.0f); // -(up . w) with up (0, 0, 1)
    return std::acos(up) - kPi / 2.0f;
}

void ClampColor(float& r, float& g, float& b)
{
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
}

// Settings 0 and 1 give 1; everything else, negative values included, gives 2.
int32_t FilterTypeFromSetting(int32_t setting)
{
    return setting == 0 || setting == 1 ? 1 : 2;
}

// Tests a sphere against planes 2 to 5 only; planes 0 and 1 are not looked at. True means that the
// sphere is not wholly behind any single one of them, so a sphere just outside a corner can still
// pass.
bool ObjectInViewSides(const NiCamera& camera, const NiPoint3& center, float radius)
{
    for (uint32_t plane = 2; plane <= 5; ++plane)
    {
        const Plane& p = camera.GetWorldPlane(plane);
        // A sphere that only touches a plane from outside counts as out. With radius 2, a signed
        // distance of -2 is rejected and -1.9 is kept.
        if (p.m_Normal.Dot(center) - p.m_fConstant <= -radius)
            return false;
    }
    return true;
}

// Full up to the start of the last fraction of the limit, then falling in a straight line to 0 at
// the limit. For limit 100 and fraction 0.2, d is 20: 80 gives 1, 95 gives 0.25 and 120 gives 0.
float FadeFactor(float value, float limit, float fraction)
{
    const float d = limit * fraction;
    if (value <= limit - d)
        return 1.0f;
    // When d is 0, only values above the limit get here; the division then gives minus infinity
    // and max turns that into 0.
    return std::max(0.0f, (limit - value) / d);
}

// ---- scene-graph walks ---------------------------------------------------------------------------

void ComputeModelBox(NiAVObject* node, NiPoint3& min, NiPoint3& max)
{
    Walk(node, [&](NiAVObject* object) {
        auto* geometry = NiDynamicCast(NiTriBasedGeom, object);
        NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
        if (!data || !data->GetVertices())
            return;
        for (uint16_t i = 0; i < data->GetVertexCount(); ++i)
        {
            const NiPoint3& p = data->GetVertices()[i];
            min = NiPoint3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max = NiPoint3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
    });
}

NiAVObject* FindCollisionObject(NiAVObject* node)
{
    NiAVObject* found = nullptr;
    Walk(node, [&](NiAVObject* object) {
        // The first hit in walk order wins, so a parent comes before its children. The walk has no
        // early exit and simply ignores later hits.
        if (!found && object->GetCollisionObject())
            found = object;
    });
    return found;
}

bool HasBlendedGeometry(NiAVObject* node)
{
    bool blended = false;
    Walk(node, [&](NiAVObject* object) {
        // Once a blended geometry is found the flag must not be overwritten by a later opaque one.
        if (blended || !NiIsKindOf(NiGeometry, object))
            return;
        auto* alpha = FindProperty<NiAlphaProperty>(object, NiProperty::ALPHA);
        blended = alpha && alpha->GetAlphaBlending();
    });
    return blended;
}

// Reaches every object in the subtree for which a texturing property is found; the others are
// skipped. The index is used only for shader maps.
void SetBaseTexture(NiAVObject* node, NiTexture* texture, bool asShaderMap, uint32_t index)
{
    Walk(node, [&](NiAVObject* object) {
        auto* texturing = FindProperty<NiTexturingProperty>(object, NiProperty::TEXTURING);
        if (!texturing)
            return;
        if (!asShaderMap)
        {
            texturing->SetBaseTexture(texture);
            return;
        }
        // A new map is made for each visited object, with the same index as its ID and its slot.
        auto* map = new NiTexturingProperty::ShaderMap;
        map->SetTexture(texture);
        map->m_uiID = index;
        texturing->SetShaderMap(index, map);
    });
}

// Loads the resource on demand through GetGraphicResource. False means no entry or no texture, and
// the node is then unchanged; true does not tell whether any object took the texture.
bool SetTextureFromResource(NiAVObject* node, const std::string& group, const std::string& name,
                            bool asShaderMap, uint32_t index)
{
    GraphicDataEntry* entry = GetGraphicResource(group, name);
    if (!entry || !entry->GetTexture())
        return false;
    SetBaseTexture(node, entry->GetTexture(), asShaderMap, index);
    return true;
}

// A value of which outside 0 to 3 walks the tree but changes no colour.
void SetMaterialColor(NiAVObject* node, const NiColor& color, int32_t which)
{
    Walk(node, [&](NiAVObject* object) {
        auto* material = FindProperty<NiMaterialProperty>(object, NiProperty::MATERIAL);
        if (!material)
            return;
        switch (which)
        {
        case 0:
            material->SetAmbientColor(color);
            break;
        case 1:
            material->SetDiffuseColor(color);
            break;
        case 2:
            material->SetSpecularColor(color);
            break;
        case 3:
            material->SetEmittance(color);
            break;
        default:
            break;
        }
    });
}

void SetCycleType(NiAVObject* node, uint32_t type)
{
    // Only the low two bits count, so 5 acts as 1 and the cast stays within 0 to 3.
    const auto cycle = static_cast<NiTimeController::CycleType>(type & 3);
    auto setAll = [cycle](NiObjectNET* object) {
        for (NiTimeController* controller = object->GetControllers(); controller;
             controller = controller->GetNext())
            controller->SetCycleType(cycle);
    };
    Walk(node, [&](NiAVObject* object) {
        setAll(object);
        // Properties carry controller lists of their own, which the walk over scene objects would
        // not reach.
        const auto& properties = object->GetPropertyList();
        for (auto pos = properties.GetHeadPos(); pos; pos = properties.GetNextPos(pos))
            if (NiProperty* property = properties.Get(pos))
                setAll(property);
    });
}

namespace
{
// Triangle shapes and strips that are not app-culled.
NiTriBasedGeom* DrawableTriGeometry(NiAVObject* object)
{
    if (!NiIsKindOf(NiTriShape, object) && !NiIsKindOf(NiTriStrips, object))
        return nullptr;
    // Only the object's own flag is tested. Since Walk goes on below a culled node, a child that
    // is not flagged itself is still drawn.
    return object->GetAppCulled() ? nullptr : static_cast<NiTriBasedGeom*>(object);
}

bool HasMorphController(NiGeometry* geometry)
{
    for (NiTimeController* c = geometry->GetControllers(); c; c = c->GetNext())
        if (NiIsKindOf(NiGeomMorpherController, c))
            return true;
    return false;
}

// Counts the filled map slots, not the array size, since slots can be empty. Three slots with the
// middle one null give 2.
uint32_t TextureSetCount(NiGeometry* geometry)
{
    auto* texturing = FindProperty<NiTexturingProperty>(geometry, NiProperty::TEXTURING);
    if (!texturing)
        return 0;
    uint32_t count = 0;
    for (uint32_t slot = 0; slot < texturing->GetMapArraySize(); ++slot)
        count += texturing->GetMap(slot) ? 1 : 0;
    return count;
}

// Unlike Walk, this stops at a culled object and leaves out everything below it.
void PrecacheSubtree(NiDX9Renderer* renderer, NiAVObject* object)
{
    if (!object || object->GetAppCulled())
        return;
    if (auto* geometry = NiDynamicCast(NiGeometry, object))
    {
        if (NiGeometryData* data = geometry->GetModelData())
        {
            // Without hardware skinning, or with a morph controller, the vertices are rewritten by
            // the CPU while the program runs, so they are marked volatile; the rest can be static.
            const bool volatileData = !(renderer->GetFlags() & NiDX9Renderer::CAPS_HWSKINNING) ||
                                      HasMorphController(geometry);
            data->SetConsistency(volatileData ? NiGeometryData::CONSISTENCY_VOLATILE
                                              : NiGeometryData::CONSISTENCY_STATIC);
            // Consistency and keep flags are set before the precache call because they describe
            // the data it is given.
            data->SetKeepFlags(31);
            renderer->PrecacheGeometry(geometry, TextureSetCount(geometry), nullptr, 0, 0);
        }
    }
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            PrecacheSubtree(renderer, node->GetChildAt(i));
}
} // namespace

void PrecacheGeometry(NiAVObject* node)
{
    if (NiDX9Renderer* renderer = Renderer())
        PrecacheSubtree(renderer, node);
}

void DrawWithShader(NiRenderer* renderer, NiAVObject* node, NiShader* shader)
{
    DrawWithShaders(renderer, node, shader, shader);
}

// Draws the subtree at once, with one shader for skinned and one for rigid geometry, and puts each
// geometry's own shader back. A null shader means that the geometry is drawn with the one it
// already has.
void DrawWithShaders(NiRenderer* renderer, NiAVObject* node, NiShader* skinned, NiShader* rigid)
{
    if (!renderer)
        return;
    Walk(node, [&](NiAVObject* object) {
        NiTriBasedGeom* geometry = DrawableTriGeometry(object);
        if (!geometry)
            return;
        NiShader* shader = geometry->GetSkinInstance() ? skinned : rigid;
        // The smart pointer holds a reference, so the old shader survives while another one is set
        // in its place.
        NiPointer<NiShader> previous = geometry->GetShader();
        if (shader)
            geometry->SetShader(shader);
        geometry->RenderImmediate(renderer);
        geometry->SetShader(previous);
    });
}

// Unlike DrawWithShaders, this goes through the renderer's shape and strip calls and leaves the
// shader set on the geometry afterwards.
void DrawTriGeometryWithShader(NiRenderer* renderer, NiAVObject* node, NiShader* shader,
                               NiPointer<NiGeometry>& first)
{
    if (!renderer)
        return;
    Walk(node, [&](NiAVObject* object) {
        NiTriBasedGeom* geometry = DrawableTriGeometry(object);
        if (!geometry)
            return;
        // Only filled when the caller passes it in empty, so over several calls it keeps the first
        // geometry drawn.
        if (!first)
            first = geometry;
        geometry->SetShader(shader);
        if (auto* shape = NiDynamicCast(NiTriShape, geometry))
            renderer->RenderShape(shape);
        else
            renderer->RenderTristrips(static_cast<NiTriStrips*>(geometry));
    });
}

// Particle systems are left out although they can be geometry too; they keep their own shader.
void AssignShaderRecursive(NiAVObject* node, NiShader* shader)
{
    Walk(node, [&](NiAVObject* object) {
        if (NiIsKindOf(NiGeometry, object) && !NiIsKindOf(NiParticleSystem, object))
            ShaderFactory::AssignShader(static_cast<NiGeometry*>(object), shader);
    });
}

// Touches only the emitter controllers of particle systems; their other controllers keep running.
void EnableEmitters(NiAVObject* node, bool on)
{
    Walk(node, [&](NiAVObject* object) {
        if (!NiIsKindOf(NiParticleSystem, object))
            return;
        for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
        {
            if (!NiIsKindOf(NiPSysEmitterCtlr, c))
                continue;
            if (on)
                c->Start(FLT_MAX);
            else
                c->Stop();
        }
    });
}

// Works in two passes, because removing a modifier while walking the list would pull the current
// position away.
void RemoveAllEmitters(NiParticleSystem* system)
{
    if (!system)
        return;
    // The smart pointers keep each emitter alive until the end of its turn, which also keeps the
    // name read from it valid.
    std::vector<NiPointer<NiPSysModifier>> emitters;
    const NiParticleSystem::ModifierList& modifiers = system->GetModifiers();
    for (auto pos = modifiers.GetHeadPos(); pos; pos = modifiers.GetNextPos(pos))
        if (NiIsKindOf(NiPSysEmitter, modifiers.Get(pos)))
            emitters.push_back(modifiers.Get(pos));
    for (const NiPointer<NiPSysModifier>& emitter : emitters)
    {
        // Every controller of the emitter goes with it: none may keep pointing at it.
        const char* name = emitter->GetName();
        NiTimeController* controller = system->GetControllers();
        while (controller)
        {
            // Fetched before the removal, which can unlink or free the controller.
            NiTimeController* next = controller->GetNext();
            auto* driver = NiDynamicCast(NiPSysModifierCtlr, controller);
            // Controllers are tied to the emitter by name only. A null name on either side matches
            // nothing, so those controllers stay.
            if (driver && name && driver->GetModifierName() &&
                std::strcmp(driver->GetModifierName(), name) == 0)
                system->RemoveController(driver);
            controller = next;
        }
        system->RemoveModifier(emitter);
    }
}

// ---- textures and surfaces -------------------------------------------------------------------------

platform::IDirect3DTexture9* CreateTexture(uint32_t width, uint32_t height, bool mipmaps,
                                           bool compressed)
{
    platform::IDirect3DDevice9* device = Device();
    if ((width <= 1 && height <= 1) || !device)
        return nullptr;
    platform::IDirect3DTexture9* texture = nullptr;
    if (platform::FAILED(platform::D3DXCreateTexture(
            device, width, height, mipmaps ? 0 : 1, 0,
            compressed ? platform::D3DFMT_DXT5 : platform::D3DFMT_A8R8G8B8,
            platform::D3DPOOL_MANAGED, &texture)))
        return nullptr;
    return texture;
}

// Copies level 0 into a new texture that the caller owns; the source keeps its references. D3DX
// converts between formats on the way, so a plain source can go into a DXT5 copy.
platform::IDirect3DTexture9* CopyTexture(platform::IDirect3DTexture9* source, bool mipmaps,
                                         bool compressed)
{
    if (!source)
        return nullptr;
    platform::D3DSURFACE_DESC desc{};
    if (platform::FAILED(source->GetLevelDesc(0, &desc)))
        return nullptr;
    platform::IDirect3DTexture9* copy = CreateTexture(desc.Width, desc.Height, mipmaps, compressed);
    if (!copy)
        return nullptr;
    platform::IDirect3DSurface9* from = nullptr;
    platform::IDirect3DSurface9* to = nullptr;
    bool ok = platform::SUCCEEDED(source->GetSurfaceLevel(0, &from)) &&
              platform::SUCCEEDED(copy->GetSurfaceLevel(0, &to)) &&
              platform::SUCCEEDED(platform::D3DXLoadSurfaceFromSurface(
                  to, nullptr, nullptr, from, nullptr, nullptr, platform::D3DX_DEFAULT, 0));
    // GetSurfaceLevel adds a reference, so each surface obtained is released, also when a later
    // step failed.
    if (from)
        from->Release();
    if (to)
        to->Release();
    if (!ok)
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

NiPointer<NiTexture> CreateEngineTexture(uint32_t width, uint32_t height, bool mipmaps, bool compressed)
{
    return WrapTexture(CreateTexture(width, height, mipmaps, compressed));
}

// A null source, or one without a 2D Direct3D texture, passes through both inner calls as null.
NiPointer<NiTexture> CopyEngineTexture(NiTexture* source, bool mipmaps, bool compressed)
{
    return WrapTexture(CopyTexture(D3DTextureOf(source), mipmaps, compressed));
}

platform::IDirect3DTexture9* LoadTextureFile(const std::string& path, bool fullChain,
                                             bool compressed)
{
    platform::IDirect3DDevice9* device = Device();
    if (!device)
        return nullptr;
    platform::IDirect3DTexture9* texture = nullptr;
    // D3DX_DEFAULT_NONPOW2 keeps the size found in the file, where the plain default would round
    // it to powers of two. The 0 before the two null pointers switches the colour key off.
    if (platform::FAILED(platform::D3DXCreateTextureFromFileEx(
            device, path.c_str(), platform::D3DX_DEFAULT_NONPOW2, platform::D3DX_DEFAULT_NONPOW2,
            fullChain ? 0 : 1, 0, compressed ? platform::D3DFMT_DXT5 : platform::D3DFMT_A8R8G8B8,
            platform::D3DPOOL_MANAGED, platform::D3DX_DEFAULT, platform::D3DX_DEFAULT, 0,
            nullptr, nullptr, &texture)))
        return nullptr;
    return texture;
}

NiPointer<NiTexture> LoadEngineTexture(const std::string& path, bool fullChain, bool compressed)
{
    return WrapTexture(LoadTextureFile(path, fullChain, compressed));
}

platform::IDirect3DTexture9* GetD3DTexture(NiTexture* texture)
{
    return D3DTextureOf(texture);
}

// The caller gives its reference away here and must not release the texture afterwards.
NiPointer<NiTexture> WrapD3DTexture(platform::IDirect3DTexture9* texture)
{
    return WrapTexture(texture);
}

// The mode packs both kinds as source * 3 + destination. Mode 5 is 5 / 3 = 1 and 5 % 3 = 2, from a
// Direct3D texture to a surface. The pointers are cast unchecked, so the mode has to match what is
// passed.
bool CopySurface(void* source, void* destination, int32_t mode)
{
    if (mode < 0 || mode > 8 || !source || !destination)
        return false;
    platform::IDirect3DDevice9* device = Device();
    if (!device)
        return false;
    // 0 engine texture, 1 Direct3D texture, 2 surface.
    auto surfaceOf = [](void* object, int32_t kind, bool& owned) -> platform::IDirect3DSurface9* {
        // A surface passed in directly stays the caller's; one fetched from a texture holds a new
        // reference that must be released below.
        owned = kind != 2;
        if (kind == 2)
            return static_cast<platform::IDirect3DSurface9*>(object);
        platform::IDirect3DTexture9* texture =
            kind == 0 ? D3DTextureOf(static_cast<NiTexture*>(object))
                      : static_cast<platform::IDirect3DTexture9*>(object);
        platform::IDirect3DSurface9* surface = nullptr;
        if (!texture || platform::FAILED(texture->GetSurfaceLevel(0, &surface)))
            return nullptr;
        return surface;
    };
    bool ownedSource = false, ownedDestination = false;
    platform::IDirect3DSurface9* from = surfaceOf(source, mode / 3, ownedSource);
    platform::IDirect3DSurface9* to = surfaceOf(destination, mode % 3, ownedDestination);
    // Null rectangles mean whole surfaces, so different sizes are stretched with linear filtering.
    const bool ok = from && to &&
                    platform::SUCCEEDED(device->StretchRect(from, nullptr, to, nullptr,
                                                            platform::D3DTEXF_LINEAR));
    if (from && ownedSource)
        from->Release();
    if (to && ownedDestination)
        to->Release();
    return ok;
}

namespace
{
bool IsFourByteFormat(platform::D3DFORMAT format)
{
    return format == platform::D3DFMT_A8R8G8B8 || format == platform::D3DFMT_X8R8G8B8;
}

// Level 0 of the texture, locked whole; null (nothing held) when that fails.
struct LockedLevel
{
    platform::IDirect3DSurface9* surface = nullptr;
    platform::D3DLOCKED_RECT rect{};
    platform::D3DSURFACE_DESC desc{};

    // Accepts only the two four-byte formats, which lets the callers step through pixels four
    // bytes at a time. After a failure surface is null, so the destructor has nothing to undo.
    bool Lock(platform::IDirect3DTexture9* texture)
    {
        if (platform::FAILED(texture->GetLevelDesc(0, &desc)) || !IsFourByteFormat(desc.Format) ||
            platform::FAILED(texture->GetSurfaceLevel(0, &surface)))
            return false;
        if (platform::SUCCEEDED(surface->LockRect(&rect, nullptr, 0)) && rect.pBits)
            return true;
        surface->Release();
        surface = nullptr;
        return false;
    }
    uint8_t* Row(uint32_t y) const
    {
        // Rows are found through the pitch because it may be larger than width * 4. The cast keeps
        // the product signed and wide enough for a pointer offset.
        return static_cast<uint8_t*>(rect.pBits) + ptrdiff_t(y) * rect.Pitch;
    }
    ~LockedLevel()
    {
        if (surface)
        {
            // Unlock comes first, as the surface must still be held for it.
            surface->UnlockRect();
            surface->Release();
        }
    }
};
} // namespace

// Pastes the source at (x, y). With colorKey, pixels whose three colour bytes equal key get alpha
// 0 and the others 255; without it, alpha is copied and key and fill are not read.
bool CopyTextureRegion(platform::IDirect3DTexture9* source,
                       platform::IDirect3DTexture9* destination, uint32_t x, uint32_t y,
                       bool colorKey, const uint8_t key[3], const uint8_t fill[3])
{
    // The same texture on both sides would have its level locked twice.
    if (!source || !destination || source == destination)
        return false;
    LockedLevel from, to;
    if (!from.Lock(source) || !to.Lock(destination))
        return false;
    // The source must lie wholly inside the destination.
    if (x > to.desc.Width || from.desc.Width > to.desc.Width - x || y > to.desc.Height ||
        from.desc.Height > to.desc.Height - y)
        return false;
    for (uint32_t row = 0; row < from.desc.Height; ++row)
    {
        const uint8_t* in = from.Row(row);
        uint8_t* out = to.Row(y + row) + size_t(x) * 4;
        for (uint32_t column = 0; column < from.desc.Width; ++column, in += 4, out += 4)
        {
            // In memory these formats store blue, green, red, then alpha, so key and fill are in
            // that order too.
            std::memcpy(out, in, 3);
            if (colorKey)
                out[3] = std::memcmp(in, key, 3) == 0 ? 0 : 255;
            else
                out[3] = in[3];
        }
    }
    if (!colorKey)
        return true;
    // Gives transparent pixels the fill colour, so that the key colour does not show up where
    // texture filtering mixes neighbours. The scan runs over the full destination width of the
    // pasted rows and goes by alpha alone.
    for (uint32_t row = 0; row < from.desc.Height; ++row)
    {
        uint8_t* pixel = to.Row(y + row);
        for (uint32_t column = 0; column < to.desc.Width; ++column, pixel += 4)
            if (pixel[3] == 0)
                std::memcpy(pixel, fill, 3);
    }
    return true;
}

// Returns a new single-level A8R8G8B8 texture, owned by the caller, in which texels equal to key
// are transparent black. The key includes alpha. Sources smaller than 2 on either side are
// refused.
platform::IDirect3DTexture9* ConvertColorKey(platform::IDirect3DTexture9* source, uint32_t key)
{
    platform::IDirect3DDevice9* device = Device();
    platform::D3DSURFACE_DESC desc{};
    if (!source || !device || platform::FAILED(source->GetLevelDesc(0, &desc)) || desc.Width < 2 ||
        desc.Height < 2)
        return nullptr;
    platform::IDirect3DTexture9* target = nullptr;
    if (platform::FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0,
                                               platform::D3DFMT_A8R8G8B8, platform::D3DPOOL_MANAGED,
                                               &target)) ||
        !target)
        return nullptr;
    bool copied = false;
    if (IsFourByteFormat(desc.Format))
    {
        // The same size and layout: texel for texel (what the default filter does here), the
        // key compared as D3DX compares it, with an X8 source read as opaque.
        LockedLevel from, to;
        if (from.Lock(source) && to.Lock(target))
        {
            // With an X8 source, a texel 0x00FF00FF becomes 0xFFFF00FF before the comparison, so
            // the key needs alpha 255 to match.
            const uint32_t opaque = desc.Format == platform::D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
            for (uint32_t y = 0; y < desc.Height; ++y)
            {
                const uint8_t* in = from.Row(y);
                uint8_t* out = to.Row(y);
                for (uint32_t x = 0; x < desc.Width; ++x, in += 4, out += 4)
                {
                    uint32_t texel;
                    // memcpy reads the four bytes as one number without alignment or aliasing
                    // trouble.
                    std::memcpy(&texel, in, 4);
                    texel |= opaque;
                    if (texel == key)
                        texel = 0;
                    std::memcpy(out, &texel, 4);
                }
            }
            copied = true;
        }
    }
    else
    {
        // Other formats, compressed ones among them, cannot be read texel by texel here, so D3DX
        // converts them and applies the key.
        platform::IDirect3DSurface9* from = nullptr;
        platform::IDirect3DSurface9* to = nullptr;
        copied = platform::SUCCEEDED(source->GetSurfaceLevel(0, &from)) &&
                 platform::SUCCEEDED(target->GetSurfaceLevel(0, &to)) &&
                 platform::SUCCEEDED(platform::D3DXLoadSurfaceFromSurface(
                     to, nullptr, nullptr, from, nullptr, nullptr, platform::D3DX_DEFAULT, key));
        if (from)
            from->Release();
        if (to)
            to->Release();
    }
    // The locks of the first branch have ended with their block by now, so the target is no longer
    // locked when it is released or returned.
    if (!copied)
    {
        target->Release();
        return nullptr;
    }
    return target;
}

// Renders the camera's screen elements into the target. Without restore the target stays bound, so
// further drawing goes there until someone sets another one.
bool DrawScreenPass(NiRenderedTexture* target, NiScreenSpaceCamera* camera, bool restore)
{
    NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!target || !renderer || !renderer->SetRenderTarget(target))
        return false;
    // Needs the target already bound, since the camera is fitted to it; the root is then updated
    // before anything is drawn.
    camera->FitToRenderTarget();
    camera->GetRoot()->Update(0.0f);
    camera->ClearViewport(NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
    camera->Render();
    camera->FinishFrame();
    if (restore)
        renderer->SetRenderTarget(nullptr);
    return true;
}

// ---- shader programs -------------------------------------------------------------------------------

namespace
{
// Assembles the program file and makes its device shader through `create`; null after the log
// entry.
template <class DeviceShader, class Create>
DeviceShader* AssembleDeviceShader(NiDX9Renderer* renderer, const std::string& name,
                                   const char* extension, const char16_t* assembleError,
                                   const char16_t* createError, Create create)
{
    // A failed assembly has already been logged by Assemble, so this returns without a second
    // entry.
    platform::ID3DXBuffer* code = Assemble(name, extension, assembleError);
    if (!code)
        return nullptr;
    DeviceShader* shader = nullptr;
    platform::IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
    // A missing renderer or device counts as a failed creation and is logged with the same text.
    const bool made =
        device && platform::SUCCEEDED(create(*device,
                                             static_cast<const uint32_t*>(code->GetBufferPointer()),
                                             code->GetBufferSize(), &shader));
    // The device has made its shader from the code by now, so the buffer is released on success
    // and failure alike.
    code->Release();
    if (!made)
    {
        SetSource(__LINE__);
        LOGFILES().LogError(false, createError);
        return nullptr;
    }
    return shader;
}
} // namespace

bool CreateVertexShaderFromFile(NiDX9Renderer* renderer, NiPointer<NiD3DVertexShader>& holder,
                                const std::string& name)
{
    // A filled holder counts as done and the name is not compared; to load another program the
    // holder has to be emptied first. On failure the holder stays empty.
    if (holder)
        return true;
    auto* shader = AssembleDeviceShader<platform::IDirect3DVertexShader9>(
        renderer, name, ".vsh", u"Failed to assemble vertex shader! The error reported is [#].",
        u"Failed to create vertex shader!",
        [](platform::IDirect3DDevice9& device, const uint32_t* code, uint32_t size,
           platform::IDirect3DVertexShader9** out)
        { return device.CreateVertexShader(code, size, out); });
    if (!shader)
        return false;
    auto* program = new NiD3DVertexShader(renderer);
    program->SetVertexShader(shader); // the program releases it
    holder = program;
    return true;
}

bool CreatePixelShaderFromFile(NiDX9Renderer* renderer, NiPointer<NiD3DPixelShader>& holder,
                               const std::string& name)
{
    // Same rule as for vertex shaders: a program already held is kept, whatever the name.
    if (holder)
        return true;
    auto* shader = AssembleDeviceShader<platform::IDirect3DPixelShader9>(
        renderer, name, ".psh", u"Failed to assemble pixel shader! The error reported is [#].",
        u"Failed to create pixel shader!",
        [](platform::IDirect3DDevice9& device, const uint32_t* code, uint32_t size,
           platform::IDirect3DPixelShader9** out)
        { return device.CreatePixelShader(code, size, out); });
    if (!shader)
        return false;
    auto* program = new NiD3DPixelShader(renderer);
    program->SetPixelShader(shader); // the program releases it
    holder = program;
    return true;
}

// ---- resources, files and text -------------------------------------------------------------------------

GraphicDataEntry* GetGraphicResource(const std::string& group, const std::string& name)
{
    GraphicDataImpl& data = GRAPHICDATA();
    // Loads only what exists and is not loaded yet. A failed load is logged but the lookup still
    // follows, so callers must be ready for null and for an entry without a texture.
    if (data.Exists(name, group) && !data.IsLoaded(name, group) &&
        !data.LoadResource(name, group))
    {
        SetSource(__LINE__);
        LOGFILES().LogErrorArgs(false, u"load graphic data (#/#) failed",
                                platform::Cp1252ToUtf16(group), platform::Cp1252ToUtf16(name));
    }
    return data.FindEntry(name, group);
}

// The comparison is case-sensitive, so "a.png" passes and "a.PNG" does not. Names of four
// characters or fewer, such as ".png", are refused.
bool IsImageFileName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (name.size() <= 4 || dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot + 1);
    for (const char* known : {"bmp", "tga", "png", "dds", "jpg"})
        if (extension == known)
            return true;
    return false;
}

void ForEachFile(const std::string& folder, bool recursive,
                 const std::function<void(const std::string& path, const std::string& name)>& visit)
{
    if (folder.empty())
        return;
    std::string base = folder;
    // A separator is added only where it is missing, as the paths given to visit are plain joins
    // of base and file name.
    if (base.back() != '/' && base.back() != '\\')
        base += '/';
    for (const platform::FoundFile& found : platform::FindFiles(base, "*"))
    {
        if (!found.isDirectory)
            visit(base + found.name, found.name);
        else if (recursive)
            ForEachFile(base + found.name + "/", true, visit);
    }
}

// The extension is given without its dot and case is ignored. For "a.DDS" and "dds" the dot is
// expected at index 5 - 3 - 1 = 1.
bool HasExtension(std::string_view name, std::string_view extension)
{
    // The length test comes first, since the index is unsigned and would wrap for a name that is
    // too short.
    if (name.size() < extension.size() + 1 || name[name.size() - extension.size() - 1] != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    // The casts are needed because tolower is undefined for negative char values, which letters
    // beyond ASCII can have.
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

void ListFilesByExtension(const std::string& folder, const std::string& extension,
                          bool recursive, std::vector<std::string>& list)
{
    // An empty extension would match names that end in a dot, so it lists nothing. Matches are
    // appended; the list is not cleared.
    if (extension.empty())
        return;
    ForEachFile(folder, recursive,
                [&](const std::string& path, const std::string& name)
                {
                    if (HasExtension(name, extension))
                        list.push_back(path);
                });
}

// The file name without folder and last extension: "C:\data\oak.big.nif" gives "oak.big". A path
// of 260 characters or more is refused and title is left alone.
bool FileTitle(const std::string& path, std::string& title)
{
    if (path.size() >= 260)
        return false;
    // The colon is a separator too, so "C:oak.nif" gives "oak".
    const size_t slash = path.find_last_of("/\\:");
    title = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos)
        title.resize(dot);
    return true;
}

// The folder part of path after its first baseLength characters. With "data/trees/oak/a.nif" and
// 11 for "data/trees/", the folder "data/trees/oak" gives "oak". Only the length is used; nothing
// checks that path begins with the base.
bool RelativeFolder(const std::string& path, size_t baseLength, std::string& folder)
{
    if (path.size() >= 260)
        return false;
    const size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    // A file directly in the base folder has a folder part no longer than the base, and gives ".".
    folder = folder.size() > baseLength ? folder.substr(baseLength) : std::string(".");
    return true;
}

std::u16string ToWideString(const std::string& text)
{
    return platform::Cp1252ToUtf16(text);
}

void LogWithArgument(bool translate, const std::u16string& message,
                     const std::u16string& argument)
{
    LogFiles& log = LOGFILES();
    // The message is translated before the argument goes in, because the lookup needs the text
    // with its placeholder.
    const std::u16string text = translate ? log.Translate(message) : message;
    log.WriteErrorEntry(log.PutArgument(text, argument));
}

// ---- pixel canvas ------------------------------------------------------------------------------------

PixelCanvas::PixelCanvas() = default;

PixelCanvas::~PixelCanvas()
{
    Release();
}

// A borrowed pointer, null before Create. Create and Release drop the canvas's reference, so fetch
// it again after either.
NiSourceTexture* PixelCanvas::GetTexture() const
{
    return m_Texture;
}

// Makes a cleared one-level texture and its pixel data, with 16 bits per pixel when the render
// target has 16 and 32 otherwise, also without a renderer. Both outputs are emptied first and are
// null after a failure.
bool CreateTargetDepthTexture(uint32_t width, uint32_t height, NiPointer<NiPixelData>& pixelData,
                              NiPointer<NiSourceTexture>& texture)
{
    pixelData = nullptr;
    texture = nullptr;
    if (width == 0 || height == 0)
        return false;
    NiRenderer* renderer = NiRenderer::GetRenderer();
    const bool sixteen = renderer && renderer->GetTargetDepthInfo() == 16;
    pixelData = new NiPixelData(
        width, height, sixteen ? PixelFormatDesc::RGBA16BlueLow() : PixelFormatDesc::RGBA32(), 1);
    TextureFormatPrefs prefs;
    prefs.m_uiPixelLayout = TextureFormatPrefs::PIX_DEFAULT;
    prefs.m_uiMipMapped = TextureFormatPrefs::NO;
    prefs.m_uiAlphaFormat = TextureFormatPrefs::ALPHA_DEFAULT;
    texture = NiSourceTexture::CreateFromPixelData(pixelData, prefs);
    if (!texture)
    {
        pixelData = nullptr;
        return false;
    }
    std::memset(pixelData->GetPixels(0), 0, pixelData->GetSizeInBytes(0));
    return true;
}

// A zero size is refused before Release, so the old canvas survives it. When the texture cannot be
// made, the old canvas is already gone and the new one stays empty.
bool PixelCanvas::Create(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return false;
    Release();
    if (!CreateTargetDepthTexture(width, height, m_PixelData, m_Texture))
        return false;
    m_Width = width;
    m_Height = height;
    m_BytesPerPixel = m_PixelData->GetPixelStride();
    m_ImageBytes = m_PixelData->GetSizeInBytes(0);
    // The buffer has exactly the size of the texture's image, which Upload relies on when it
    // compares and copies m_ImageBytes.
    m_Pixels.assign(m_ImageBytes, 0);
    // The pixels were zeroed after the texture was made, so the revision is raised to have them
    // sent.
    m_PixelData->RaiseRevision();
    m_Created = true;
    return true;
}

// Only strides of 3 or 4 bytes are filled. The values are raw bytes in the order of the pixel
// format, and c3 is unused at 3 bytes.
void PixelCanvas::Fill(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3)
{
    if (!m_Created || (m_BytesPerPixel != 3 && m_BytesPerPixel != 4))
        return;
    const uint8_t colour[4] = {c0, c1, c2, c3};
    for (size_t offset = 0; offset + m_BytesPerPixel <= m_Pixels.size(); offset += m_BytesPerPixel)
        std::memcpy(&m_Pixels[offset], colour, m_BytesPerPixel);
}

// Clips each axis by itself, because the index test in SetPixelAt would let x run into the next
// row: at width 10, (10, 0) is index 10, which is pixel (0, 1). Lines and circles rely on this
// clipping.
void PixelCanvas::SetPixel(int32_t x, int32_t y, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3)
{
    if (!m_Created || x < 0 || y < 0 || static_cast<uint32_t>(x) >= m_Width ||
        static_cast<uint32_t>(y) >= m_Height)
        return;
    SetPixelAt(static_cast<uint32_t>(x) + static_cast<uint32_t>(y) * m_Width, c0, c1, c2, c3);
}

void PixelCanvas::SetPixelAt(uint32_t index, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3)
{
    if (!m_Created || index >= m_Width * m_Height)
        return;
    const uint8_t colour[4] = {c0, c1, c2, c3};
    // Widened before the multiplication so that the byte offset cannot overflow 32 bits. No more
    // than the pixel's own bytes are written, which keeps the next pixel intact.
    std::memcpy(&m_Pixels[size_t(index) * m_BytesPerPixel], colour, std::min(m_BytesPerPixel, 4u));
}

void PixelCanvas::Upload()
{
    if (!m_Created)
        return;
    // The same pixels again (a view redrawn every tick while nothing moves) leave the texture
    // and its revision as they are: nothing is sent to the device and the frame stays unchanged.
    uint8_t* target = m_PixelData->GetPixels(0);
    if (std::memcmp(target, m_Pixels.data(), m_ImageBytes) == 0)
        return;
    std::memcpy(target, m_Pixels.data(), m_ImageBytes);
    m_PixelData->RaiseRevision();
}

// Integer line drawing: one pixel per step along the longer axis, with error deciding when to move
// on the shorter one. From (0, 0) to (4, 2) it sets (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
void PixelCanvas::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c0, uint8_t c1,
                           uint8_t c2, uint8_t c3)
{
    if (!m_Created)
        return;
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool steep = dy > dx;
    const int32_t longer = steep ? dy : dx, shorter = steep ? dx : dy;
    // Starting at minus the longer side puts the first sideways step near the middle of a run. In
    // the example error goes -4, 0, then 4, which moves y and brings it back to -4.
    int32_t error = -longer;
    int32_t x = x0, y = y0;
    for (int32_t step = 0; step < longer; ++step)
    {
        SetPixel(x, y, c0, c1, c2, c3);
        error += 2 * shorter;
        if (error > 0)
        {
            if (steep)
                x += sx;
            else
                y += sy;
            error -= 2 * longer;
        }
        if (steep)
            y += sy;
        else
            x += sx;
    }
    // The loop stops one short of the end, so the end pixel is set here; a line of length 0 is
    // just this pixel.
    SetPixel(x1, y1, c0, c1, c2, c3);
}

void PixelCanvas::DrawCircle(int32_t cx, int32_t cy, int32_t radius, uint8_t c0, uint8_t c1,
                             uint8_t c2, uint8_t c3)
{
    if (!m_Created)
        return;
    // A radius of 0 or less becomes a single pixel at the centre.
    if (radius <= 0)
    {
        SetPixel(cx, cy, c0, c1, c2, c3);
        return;
    }
    int32_t x = 0, y = radius;
    int32_t decision = 3 - 4 * radius;
    // Mirrors one computed point into all eight octants, so the loop has to cover only x from 0 up
    // to the diagonal. Points on an axis are set twice, which does no harm.
    auto eight = [&](int32_t a, int32_t b) {
        SetPixel(cx + a, cy + b, c0, c1, c2, c3);
        SetPixel(cx - a, cy + b, c0, c1, c2, c3);
        SetPixel(cx + a, cy - b, c0, c1, c2, c3);
        SetPixel(cx - a, cy - b, c0, c1, c2, c3);
        SetPixel(cx + b, cy + a, c0, c1, c2, c3);
        SetPixel(cx - b, cy + a, c0, c1, c2, c3);
        SetPixel(cx + b, cy - a, c0, c1, c2, c3);
        SetPixel(cx - b, cy - a, c0, c1, c2, c3);
    };
    while (x < y)
    {
        eight(x, y);
        if (decision < 0)
            decision += 4 * x + 6;
        else
        {
            decision += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
    // On the diagonal, swapping a and b gives the same points, so four calls are enough. If x has
    // passed y, there is no diagonal point to set.
    if (x == y)
    {
        SetPixel(cx + x, cy + y, c0, c1, c2, c3);
        SetPixel(cx - x, cy + y, c0, c1, c2, c3);
        SetPixel(cx + x, cy - y, c0, c1, c2, c3);
        SetPixel(cx - x, cy - y, c0, c1, c2, c3);
    }
}

// Returns the canvas to its state before Create and can be called repeatedly. With m_Created false
// the drawing calls and Upload return at once, so none of them touches the emptied buffer or the
// null pixel data.
void PixelCanvas::Release()
{
    m_Pixels.clear();
    m_Pixels.shrink_to_fit();
    m_Texture = nullptr;
    m_PixelData = nullptr;
    m_Width = m_Height = m_BytesPerPixel = m_ImageBytes = 0;
    m_Created = false;
}
