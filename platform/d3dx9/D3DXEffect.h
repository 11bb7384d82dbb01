#pragma once
// Effects: a text file that declares parameters (values with semantics and annotations,
// strings, textures, samplers), shader functions, and techniques made of passes. A pass assigns
// device states, textures, samplers, shader programs and shader constants; drawing with an
// effect is Begin, then per pass BeginPass, CommitChanges after changing parameters, EndPass,
// and finally End.
//
// The text goes through the shader preprocessor (#include, #define) and then through our own
// parser, which takes the subset that the engine's effect files use; anything outside it is
// refused with a message "file(line): error: ..." in the error buffer. Shader programs of
// passes ("compile vs_2_0 main()" or an asm block) are made by D3DXCompileShader and
// D3DXAssembleShader.
//
// Handles (D3DXHANDLE) are values the effect hands out; every call that takes one also takes
// the name of a top-level parameter, technique or pass (or annotation, where an annotation is
// asked for) in its place.
//
// States go to the device, or, after SetStateManager, through the manager's 18 calls. The
// device interface cannot be read back, so an effect that saves state (Begin without
// D3DXFX_DONOTSAVESTATE) restores at End each state its technique set to Direct3D's default
// value for it.
#include "platform/d3dx9/D3DXShader.h"

#include <cstdint>

namespace platform
{
// Interface identifiers for QueryInterface.
struct IID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
bool operator==(const IID& a, const IID& b);
using REFIID = const IID&;

extern const IID IID_IUnknown;
extern const IID IID_ID3DXBaseEffect;
extern const IID IID_ID3DXEffect;
extern const IID IID_ID3DXEffectCompiler;
extern const IID IID_ID3DXEffectStateManager;

// Begin flags.
constexpr uint32_t D3DXFX_DONOTSAVESTATE = 1u << 0;
constexpr uint32_t D3DXFX_DONOTSAVESHADERSTATE = 1u << 1;
constexpr uint32_t D3DXFX_DONOTSAVESAMPLERSTATE = 1u << 2;

// D3DXPARAMETER_DESC::Flags.
constexpr uint32_t D3DX_PARAMETER_SHARED = 1u << 0;
constexpr uint32_t D3DX_PARAMETER_LITERAL = 1u << 1;
constexpr uint32_t D3DX_PARAMETER_ANNOTATION = 1u << 2;

struct D3DXEFFECT_DESC
{
    const char* Creator;
    uint32_t Parameters;
    uint32_t Techniques;
    uint32_t Functions;
};

struct D3DXPARAMETER_DESC
{
    const char* Name;
    const char* Semantic; // null when none
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    uint32_t Rows;
    uint32_t Columns;
    uint32_t Elements; // 0 unless an array
    uint32_t Annotations;
    uint32_t StructMembers;
    uint32_t Flags;
    uint32_t Bytes;
};

struct D3DXTECHNIQUE_DESC
{
    const char* Name;
    uint32_t Passes;
    uint32_t Annotations;
};

// The shader functions are the pass's code (null without a program); D3DXGetShaderSize reads
// their size from the code, which the effect keeps whole while it lives.
struct D3DXPASS_DESC
{
    const char* Name;
    uint32_t Annotations;
    const uint32_t* pVertexShaderFunction;
    const uint32_t* pPixelShaderFunction;
};

// Takes the state changes of an effect in place of the device. Results other than S_OK are
// passed back to the effect's caller (BeginPass, CommitChanges).
class ID3DXEffectStateManager : public IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         uint32_t value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data,
                                             uint32_t registerCount) = 0;
    virtual HRESULT SetVertexShaderConstantI(uint32_t startRegister, const int32_t* data,
                                             uint32_t registerCount) = 0;
    virtual HRESULT SetVertexShaderConstantB(uint32_t startRegister, const int32_t* data,
                                             uint32_t registerCount) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data,
                                            uint32_t registerCount) = 0;
    virtual HRESULT SetPixelShaderConstantI(uint32_t startRegister, const int32_t* data,
                                            uint32_t registerCount) = 0;
    virtual HRESULT SetPixelShaderConstantB(uint32_t startRegister, const int32_t* data,
                                            uint32_t registerCount) = 0;
};

// Reflection and values, shared by the effect and the effect compiler.
class ID3DXBaseEffect : public IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;

    virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;
    virtual HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) = 0;

    // parent null: the top-level parameters. Null when there is none.
    virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, uint32_t index) = 0;
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
    virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) = 0;
    virtual D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, uint32_t index) = 0;
    virtual D3DXHANDLE GetTechnique(uint32_t index) = 0;
    virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
    virtual D3DXHANDLE GetPass(D3DXHANDLE technique, uint32_t index) = 0;
    virtual D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) = 0;
    // object: a parameter, technique or pass. Annotations read like parameters.
    virtual D3DXHANDLE GetAnnotation(D3DXHANDLE object, uint32_t index) = 0;
    virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) = 0;

    // Values. Bool, int and float parameters convert into each other; vectors and matrices
    // read and write as many components as the parameter has (the rest of a read is 0).
    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, uint32_t bytes) = 0;
    virtual HRESULT GetValue(D3DXHANDLE parameter, void* data, uint32_t bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, bool value) = 0;
    virtual HRESULT GetBool(D3DXHANDLE parameter, bool* value) = 0;
    virtual HRESULT SetBoolArray(D3DXHANDLE parameter, const int32_t* values, uint32_t count) = 0;
    virtual HRESULT GetBoolArray(D3DXHANDLE parameter, int32_t* values, uint32_t count) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, int32_t value) = 0;
    virtual HRESULT GetInt(D3DXHANDLE parameter, int32_t* value) = 0;
    virtual HRESULT SetIntArray(D3DXHANDLE parameter, const int32_t* values, uint32_t count) = 0;
    virtual HRESULT GetIntArray(D3DXHANDLE parameter, int32_t* values, uint32_t count) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
    virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, uint32_t count) = 0;
    virtual HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, uint32_t count) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors,
                                   uint32_t count) = 0;
    virtual HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, uint32_t count) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE parameter, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DMATRIX* matrices,
                                   uint32_t count) = 0;
    virtual HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DMATRIX* matrices, uint32_t count) = 0;
    virtual HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE parameter, const D3DMATRIX* matrices,
                                            uint32_t count) = 0;
    virtual HRESULT GetMatrixTransposeArray(D3DXHANDLE parameter, D3DMATRIX* matrices,
                                            uint32_t count) = 0;
    // The text lives as long as the effect or until the string is set again.
    virtual HRESULT SetString(D3DXHANDLE parameter, const char* text) = 0;
    virtual HRESULT GetString(D3DXHANDLE parameter, const char** text) = 0;
    // The effect holds a reference to the texture; GetTexture adds one that the caller releases.
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;
};

// An effect compiled for a device.
class ID3DXEffect : public ID3DXBaseEffect
{
public:
    // With a reference added.
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;

    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    // D3D_OK when the device runs every pass (shader versions, texture stages and samplers).
    virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;
    // The first valid technique after `technique` (null: from the first); null when none.
    virtual HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) = 0;
    // Whether a pass of the technique reads the parameter (through a state, a sampler or its
    // shader programs).
    virtual bool IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) = 0;

    virtual HRESULT Begin(uint32_t* passes, uint32_t flags) = 0;
    virtual HRESULT BeginPass(uint32_t pass) = 0;
    // Sends what parameters changed since BeginPass (or the last commit) to the device.
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;

    // Before and after the device's Reset: while lost, Begin and BeginPass refuse.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

    // manager null: states go to the device again. The effect holds a reference.
    virtual HRESULT SetStateManager(ID3DXEffectStateManager* manager) = 0;
    virtual HRESULT GetStateManager(ID3DXEffectStateManager** manager) = 0;
};

// An effect read without a device: reflection and values only.
class ID3DXEffectCompiler : public ID3DXBaseEffect
{
};

// Effect pools (parameters shared between effects) are not supported: pass null.
class ID3DXEffectPool;

// Make an effect from text in memory or from a file. errors (optional) receives the messages.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, uint32_t dataLength,
                         const D3DXMACRO* defines, ID3DXInclude* include, uint32_t flags,
                         ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors);
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path,
                                  const D3DXMACRO* defines, ID3DXInclude* include, uint32_t flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);
HRESULT D3DXCreateEffectCompiler(const void* data, uint32_t dataLength, const D3DXMACRO* defines,
                                 ID3DXInclude* include, uint32_t flags,
                                 ID3DXEffectCompiler** compiler, ID3DXBuffer** errors);
HRESULT D3DXCreateEffectCompilerFromFileA(const char* path, const D3DXMACRO* defines,
                                          ID3DXInclude* include, uint32_t flags,
                                          ID3DXEffectCompiler** compiler, ID3DXBuffer** errors);
} // namespace platform
