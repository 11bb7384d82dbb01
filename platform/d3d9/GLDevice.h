/*
 * Gathers what a Direct3D 9 application sets on its device and works out the matching OpenGL state
 * when a draw comes. For a draw without shaders, the vertex layout becomes a list of elements, the
 * elements and states become a key, and the key finds a program that is then given uniforms,
 * textures and vertex input. Bound shaders replace the generated program on both sides, or on one
 * side with the other still generated. Programs are cached, so the same combination can use its
 * program again. A device is constructed first and initialised after that, and only then is it
 * ready for use.
 */
#pragma once
// The OpenGL device: Direct3D 9 device state kept as set, turned into OpenGL state and a
// generated fixed-function program at each draw.
#include "platform/d3d9/GLResources.h"
#include "platform/d3d9/GLShaders.h"
#include "platform/d3d9/GLStateCache.h"

#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace platform::gl
{
class GLContext;

class GLDevice final : public IDirect3DDevice9, public RefCounted
{
public:
    // The interface declares this pair and RefCounted does the counting. The overrides join the
    // two bases, so a caller holding only an interface pointer works on the same count.
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DSwapChain9** swapChain) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) override;
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture) override;
    HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, uint32_t multiSampleQuality,
                                      bool discard, IDirect3DSurface9** surface) override;
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DSurface9** surface) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                          IDirect3DSurface9* dest, const POINT* destPoint) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                IDirect3DSurface9* destSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t rectCount, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(uint32_t index, bool enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t value) override;
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetClipPlane(uint32_t index, const float* plane) override;
    HRESULT GetClipPlane(uint32_t index, float* plane) override;
    HRESULT SetSoftwareVertexProcessing(bool software) override;
    HRESULT SetNPatchMode(float segments) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    // In Direct3D the base is added to each index before its vertex is fetched, so index 5 with a
    // base of -2 reads vertex 3. That is why the base is signed while the start vertex of
    // DrawPrimitive is not.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minIndex,
                                 uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offsetInBytes,
                            uint32_t stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
    HRESULT CreateVertexShader(const uint32_t* function, uint32_t sizeInBytes,
                               IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    // A float register is four floats, so data covers registerCount * 4 values: 3 registers are 12
    // floats.
    HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data,
                                     uint32_t registerCount) override;
    HRESULT SetVertexShaderConstantI(uint32_t startRegister, const int32_t* data,
                                     uint32_t registerCount) override;
    // A Boolean register takes one 32-bit value here, not four as the float and integer registers
    // do, because Direct3D's BOOL is an int.
    HRESULT SetVertexShaderConstantB(uint32_t startRegister, const int32_t* data,
                                     uint32_t registerCount) override;
    HRESULT CreatePixelShader(const uint32_t* function, uint32_t sizeInBytes,
                              IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data,
                                    uint32_t registerCount) override;
    HRESULT SetPixelShaderConstantI(uint32_t startRegister, const int32_t* data,
                                    uint32_t registerCount) override;
    HRESULT SetPixelShaderConstantB(uint32_t startRegister, const int32_t* data,
                                    uint32_t registerCount) override;

    // Made by the Direct3D object with the context current on this thread; parameters
    // complete.
    GLDevice(std::shared_ptr<SharedState> shared, const D3DCAPS9& caps,
             const D3DPRESENT_PARAMETERS& parameters, uint32_t behaviorFlags);
    // Has to be defined where Program and MixedProgram are complete. The maps below own them
    // through unique_ptr, and destroying a unique_ptr to a type that is only declared does not
    // compile.
    ~GLDevice() override;
    // False when the OpenGL objects of the device cannot be made.
    bool Initialize();

    OpenGLStatistics Statistics() const;
    // While off, draws and clears into the back buffer are left out and Present shows nothing
    // new; render targets, resources and states go on as usual.
    void SetBackBufferDrawing(bool on);

    // Sizes the target and attachment arrays below and is also the NumSimultaneousRTs that the
    // caps report, so what is promised and what is stored change together.
    static constexpr uint32_t kMaxRenderTargets = 4;
    // Also reported as MaxStreams in the caps; a stream index has to stay below it, as it indexes
    // m_streams.
    static constexpr uint32_t kMaxStreams = 16;
    static constexpr uint32_t kMaxSamplers = 16;
    // A limit on the index an application may name, not an array size: lights are kept in a map,
    // so a large index costs a single entry.
    static constexpr uint32_t kMaxLightIndex = 4096;
    static constexpr uint32_t kSpareUnit = 15; // where render-target textures are prepared
    // The float registers of pixel shader model 3.0. Vertex shaders have a limit of their own, 256
    // in the caps.
    static constexpr uint32_t kMaxPixelShaderConstants = 224;

private:
    struct Program;
    struct MixedProgram;
    // Names a program with a translated shader on one side and a generated stage on the other. The
    // code pointer does not own the shader: an entry is only meaningful while that GLShaderCode
    // lives, since another one made later at the same address would look the same.
    struct MixedKey
    {
        FixedFunctionKey key;
        const GLShaderCode* code; // the shader of the other side
        uint32_t variant;         // ProgramVariant bits
        // Has to agree with MixedKeyHash, as unordered_map requires: keys that are equal must hash
        // alike. A new field that tells programs apart belongs in this comparison, and the hash
        // must not use anything the comparison ignores.
        bool operator==(const MixedKey& other) const;
    };
    struct MixedKeyHash
    {
        size_t operator()(const MixedKey& k) const;
    };
    // One vertex attribute in plain numbers. BuildLayout fills a list of these, and both BuildKey
    // and ApplyVertexInput take that list, so the program and the vertex arrays are derived from
    // the same layout.
    struct Element
    {
        uint32_t stream, offset, type, usage, index;
    };
    // One bound vertex stream. Vertex i begins at offset + i * stride, so with offset 32 and
    // stride 24 vertex 2 begins at byte 80.
    struct Stream
    {
        GLVertexBuffer* buffer = nullptr; // holds a reference
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    // The light and its switch arrive through separate calls, SetLight and LightEnable, so the
    // slot keeps them apart and a light can be switched off without losing its values.
    struct LightSlot
    {
        D3DLIGHT9 light;
        bool enabled = false;
    };

    void MakeImplicitObjects();
    void DropImplicitObjects();
    void ResetStates();
    void FullViewport();
    // Takes the slot by reference because the member pointer itself is replaced. Only declared
    // here, so it can be used just where its definition is visible.
    template <class T> void Bind(T*& slot, T* object);

    // Draw preparation (context thread).
    bool PrepareFramebuffer();
    void ApplyRenderStates();
    // Const like BuildKey: both read the kept state and write only to their out parameter, so
    // building a key changes nothing on the device.
    bool BuildLayout(std::vector<Element>& elements) const;
    // The default side covers a program that is generated whole. With one shader bound, the caller
    // names the side that is still to be generated.
    void BuildKey(const std::vector<Element>& elements, FixedFunctionKey& key,
                  PipelineSide side = kBothSides) const;
    void KeepSide(FixedFunctionKey& key, PipelineSide side) const;
    // The program stays owned by m_programs. Each is allocated on its own through unique_ptr, so
    // the returned pointer survives a rehash of the map.
    Program* FindProgram(const FixedFunctionKey& key);
    void ResolveProgram(Program& program, GLuint name);
    // The program of the bound shader with the generated other side (key.side says which).
    MixedProgram* FindMixedProgram(const FixedFunctionKey& key, uint32_t variant);
    void UploadUniforms(Program& program, const FixedFunctionKey& key);
    void ApplyTextures(const FixedFunctionKey& key);
    // attributes: the vertex program's inputs by slot; null for the fixed-function pipeline.
    bool ApplyVertexInput(const std::vector<Element>& elements, int64_t firstVertex,
                          int64_t lastVertex,
                          const std::vector<shadercode::ShaderAttribute>* attributes = nullptr);
    // Programmable shaders: the linked program of the bound pair, its textures, its uniforms.
    // The render states that make variants of the bound shaders' programs (ProgramVariant).
    uint32_t ShaderVariant() const;
    // The variant is part of the lookup beside the two bound shaders, so one pair can have several
    // linked programs, one for each set of render states that changes the code.
    GLLinkedShaders* FindLinkedShaders(uint32_t variant);
    void ApplyShaderTextures(const GLShaderCode& pixel);
    void UploadShaderConstants(GLLinkedShaders& linked);
    // Fog and alpha test of a pixel program, user clip planes of a vertex program.
    void UploadPixelStates(GLLinkedShaders& linked);
    void ApplyShaderClipPlanes();
    // Shared ownership lets a shader object and the m_shaderCodes cache hold the same translation,
    // so creating the same shader twice need not translate it twice.
    std::shared_ptr<GLShaderCode> TranslateShader(const uint32_t* function, uint32_t sizeInBytes,
                                                  bool pixel);
    // Common path of both draw calls; indexed decides whether first counts vertices or indices.
    // The count is in primitives and has to be turned into vertices by type: 2 triangles are 6
    // vertices as a list but 4 as a strip.
    HRESULT Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, bool indexed,
                 int32_t baseVertex, uint32_t first);
    void MarkTargetsDrawn();
    // True when the back buffer is the first target and its drawing is switched off.
    bool LeavesOutBackBuffer() const;
    void ApplySampler(uint32_t stage);

    // The first data member, so it is destroyed last: the programs and linked shaders below go
    // while this still holds the context they belong to.
    std::shared_ptr<SharedState> m_shared;
    D3DCAPS9 m_caps;
    D3DPRESENT_PARAMETERS m_parameters;
    uint32_t m_behavior;
    bool m_software = false;
    float m_nPatch = 0;

    GLSwapChain* m_swapChain = nullptr;
    GLSurface* m_autoDepth = nullptr;
    bool m_inScene = false;
    bool m_drawBackBuffer = true;

    // Indexed directly by the D3DRS value. The highest one Direct3D 9 defines is 209, so 256
    // entries cover them, but a value from the application has to be checked before it is used as
    // an index.
    std::array<uint32_t, 256> m_renderStates{};
    // Stage state types run from 1 to 32 (D3DTSS_CONSTANT), hence 33 entries with entry 0 unused.
    std::array<std::array<uint32_t, 33>, kMaxStages> m_stageStates{};
    // Sampler state types run from 1 to 13 (D3DSAMP_DMAPOFFSET), hence 14 entries with entry 0
    // unused.
    std::array<std::array<uint32_t, 14>, kMaxSamplers> m_samplerStates{};
    std::array<bool, kMaxSamplers> m_samplerDirty{};
    // Several world matrices for vertex blending. Direct3D numbers them from 256 on, so
    // D3DTS_WORLDMATRIX(2) is 258 and belongs to entry 2.
    std::array<D3DMATRIX, kMaxBlendMatrices> m_world{};
    D3DMATRIX m_view{}, m_projection{};
    std::array<D3DMATRIX, kMaxStages> m_textureMatrices{};
    D3DMATERIAL9 m_material{};
    // Ordered and sparse: applications may number lights with gaps, and a walk over the map meets
    // them by rising index.
    std::map<uint32_t, LightSlot> m_lights;
    D3DVIEWPORT9 m_viewport{};
    RECT m_scissor{};
    std::array<std::array<float, 4>, kMaxClipPlanes> m_clipPlanes{};

    // Base pointers, because a stage can hold a 2D, cube or volume texture.
    std::array<IDirect3DBaseTexture9*, kMaxSamplers> m_textures{};
    std::array<Stream, kMaxStreams> m_streams{};
    GLIndexBuffer* m_indices = nullptr;
    GLVertexDeclaration* m_declaration = nullptr;
    uint32_t m_fvf = 0;
    std::array<GLSurface*, kMaxRenderTargets> m_targets{};
    GLSurface* m_depth = nullptr;

    // OpenGL objects.
    GLuint m_framebuffer = 0;
    GLuint m_vertexArray = 0;
    std::array<GLuint, kMaxSamplers> m_samplers{};
    // Name, target and level describe an attachment together. The name alone would miss a change
    // to another mip level or cube face of the same texture.
    std::array<GLuint, kMaxRenderTargets> m_attachedColour{};
    std::array<GLenum, kMaxRenderTargets> m_attachedTarget{};
    std::array<uint32_t, kMaxRenderTargets> m_attachedLevel{};
    GLuint m_attachedDepth = 0;
    bool m_framebufferComplete = false;
    GLStateCache m_cache;
    uint32_t m_enabledAttributes = 0;
    bool m_mirrorClampToEdge = false;

    std::unordered_map<FixedFunctionKey, std::unique_ptr<Program>, FixedFunctionKeyHash> m_programs;
    // Starts at 1, which leaves 0 free to mean that nothing has been uploaded yet.
    uint64_t m_uniformSerial = 1;
    // Borrowed from m_programs, so it must be cleared whenever that entry is erased.
    Program* m_lastProgram = nullptr;

    // Programmable shaders: the bound pair (each holds a reference), the register files, the
    // translations by code hash and the linked pairs.
    GLVertexShader* m_vertexShader = nullptr;
    GLPixelShader* m_pixelShader = nullptr;
    std::unique_ptr<ShaderRegisters> m_vertexRegisters = std::make_unique<ShaderRegisters>();
    std::unique_ptr<ShaderRegisters> m_pixelRegisters = std::make_unique<ShaderRegisters>();
    uint64_t m_constantSerial = 1;
    // Borrowed from m_linkedShaders under the same rule as m_lastProgram.
    GLLinkedShaders* m_lastLinked = nullptr;
    // The clip planes last given to OpenGL for vertex programs (bit i of m_sentPlanes: plane i).
    std::array<std::array<double, 4>, kMaxClipPlanes> m_sentClipPlanes{};
    uint32_t m_sentPlanes = 0;
    // A multimap because two different shaders may share a 64-bit hash. A match on the hash is
    // only a candidate, and the code itself has to be compared.
    std::unordered_multimap<uint64_t, std::shared_ptr<GLShaderCode>> m_shaderCodes;
    using LinkedKey = std::tuple<const GLShaderCode*, const GLShaderCode*, uint32_t>;
    // An ordered map, since a tuple has a built-in less-than but no standard hash. Its raw code
    // pointers need the shaders kept alive, as in MixedKey.
    std::map<LinkedKey, std::unique_ptr<GLLinkedShaders>> m_linkedShaders;
    std::unordered_map<MixedKey, std::unique_ptr<MixedProgram>, MixedKeyHash> m_mixedPrograms;
};
} // namespace platform::gl
