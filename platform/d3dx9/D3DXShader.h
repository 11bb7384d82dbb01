#pragma once
// Shader programs from text: assembly of shader-model 1.1 to 3.0 programs, compilation of HLSL,
// the constant table that maps a program's named constants to its registers, and the queries
// on compiled code (version, input semantics). Code is handed around in buffers; both devices
// take it where they take shader code.
//
// Every call that is given a size reads nothing beyond it; errors come back as a text buffer
// (file and line first) when the caller asks for one.
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXMath.h"

#include <cstdint>

namespace platform
{
// A block of bytes owned by reference count.
class ID3DXBuffer : public IUnknown
{
public:
    virtual void* GetBufferPointer() = 0;
    virtual uint32_t GetBufferSize() = 0;
};

HRESULT D3DXCreateBuffer(uint32_t sizeInBytes, ID3DXBuffer** buffer);

// A preprocessor definition; an array of them ends with a null name.
struct D3DXMACRO
{
    const char* Name;
    const char* Definition;
};

enum D3DXINCLUDE_TYPE : uint32_t
{
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
};

// Opens the files an #include names. Without one, includes are looked up beside the including
// file (from a file) or refused (from memory).
class ID3DXInclude
{
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData,
                         const void** data, uint32_t* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DXInclude() = default;
};

// Compile and assembly flags.
constexpr uint32_t D3DXSHADER_DEBUG = 1u << 0;
constexpr uint32_t D3DXSHADER_SKIPVALIDATION = 1u << 1;
constexpr uint32_t D3DXSHADER_SKIPOPTIMIZATION = 1u << 2;
constexpr uint32_t D3DXSHADER_PACKMATRIX_ROWMAJOR = 1u << 3;
constexpr uint32_t D3DXSHADER_PACKMATRIX_COLUMNMAJOR = 1u << 4;
constexpr uint32_t D3DXSHADER_PARTIALPRECISION = 1u << 5;
constexpr uint32_t D3DXSHADER_AVOID_FLOW_CONTROL = 1u << 9;
constexpr uint32_t D3DXSHADER_PREFER_FLOW_CONTROL = 1u << 10;

// Handles name a constant (or an effect's parameter, technique or pass). A handle is either a
// value the table handed out or, where the call allows it, a name.
using D3DXHANDLE = const char*;

enum D3DXREGISTER_SET : uint32_t
{
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS : uint32_t
{
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : uint32_t
{
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
    D3DXPT_PIXELFRAGMENT = 17,
    D3DXPT_VERTEXFRAGMENT = 18,
    D3DXPT_UNSUPPORTED = 19,
};

struct D3DXCONSTANTTABLE_DESC
{
    const char* Creator;
    uint32_t Version; // shader version token, as D3DXGetShaderVersion
    uint32_t Constants;
};

struct D3DXCONSTANT_DESC
{
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    uint32_t RegisterIndex;
    uint32_t RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    uint32_t Rows;
    uint32_t Columns;
    uint32_t Elements;
    uint32_t StructMembers;
    uint32_t Bytes;
    const void* DefaultValue;
};

// The named constants of one program and setters that write them into the device's constant
// registers (float, integer or bool) by the program's layout.
class ID3DXConstantTable : public ID3DXBuffer
{
public:
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
    // count: in, the room in desc; out, the number of descriptions.
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc,
                                    uint32_t* count) = 0;
    virtual uint32_t GetSamplerIndex(D3DXHANDLE sampler) = 0;
    // parent null: top-level constants. Null when there is none.
    virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, uint32_t index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0;
    virtual D3DXHANDLE GetConstantElement(D3DXHANDLE constant, uint32_t index) = 0;

    virtual HRESULT SetDefaults(IDirect3DDevice9* device) = 0;
    virtual HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE constant, const void* data,
                             uint32_t bytes) = 0;
    virtual HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE constant, bool value) = 0;
    virtual HRESULT SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                 const int32_t* values, uint32_t count) = 0;
    virtual HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE constant, int32_t value) = 0;
    virtual HRESULT SetIntArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                const int32_t* values, uint32_t count) = 0;
    virtual HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float value) = 0;
    virtual HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                  const float* values, uint32_t count) = 0;
    virtual HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE constant,
                              const D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                   const D3DXVECTOR4* vectors, uint32_t count) = 0;
    virtual HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE constant,
                              const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                   const D3DMATRIX* matrices, uint32_t count) = 0;
    virtual HRESULT SetMatrixPointerArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                          const D3DMATRIX* const* matrices, uint32_t count) = 0;
    virtual HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE constant,
                                       const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                            const D3DMATRIX* matrices, uint32_t count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                                   const D3DMATRIX* const* matrices,
                                                   uint32_t count) = 0;
};

// Assembly text to shader code. errors (optional) receives the messages, one per line.
HRESULT D3DXAssembleShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines,
                           ID3DXInclude* include, uint32_t flags, ID3DXBuffer** shader,
                           ID3DXBuffer** errors);
HRESULT D3DXAssembleShaderFromFile(const char* path, const D3DXMACRO* defines,
                                   ID3DXInclude* include, uint32_t flags, ID3DXBuffer** shader,
                                   ID3DXBuffer** errors);

// HLSL to shader code for a profile ("vs_1_1" ... "vs_3_0", "ps_1_1" ... "ps_3_0"), with the
// entry point function; constants (optional) receives the program's constant table.
HRESULT D3DXCompileShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines,
                          ID3DXInclude* include, const char* function, const char* profile,
                          uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                          ID3DXConstantTable** constants);
HRESULT D3DXCompileShaderFromFile(const char* path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, const char* function, const char* profile,
                                  uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                  ID3DXConstantTable** constants);

// Queries on shader code of sizeInBytes bytes (assembled or compiled).
HRESULT D3DXGetShaderConstantTable(const uint32_t* function, uint32_t sizeInBytes,
                                   ID3DXConstantTable** constants);
// The version token (0xFFFE0000 | major << 8 | minor for vertex programs, 0xFFFF0000 | ... for
// pixel programs); 0 for null or unreadable code.
uint32_t D3DXGetShaderVersion(const uint32_t* function, uint32_t sizeInBytes);
// The size of the code that starts at function, read from the code itself (for callers that
// were handed a bare pointer by the effect layer, which keeps its code whole); 0 when unreadable.
uint32_t D3DXGetShaderSize(const uint32_t* function);

struct D3DXSEMANTIC
{
    uint32_t Usage; // D3DDECLUSAGE
    uint32_t UsageIndex;
};
// The vertex program's inputs; semantics may be null to count them only.
HRESULT D3DXGetShaderInputSemantics(const uint32_t* function, uint32_t sizeInBytes,
                                    D3DXSEMANTIC* semantics, uint32_t* count);

// The highest profile the device runs ("vs_2_0", "ps_2_0", ...); null without programmable
// shaders.
const char* D3DXGetVertexShaderProfile(IDirect3DDevice9* device);
const char* D3DXGetPixelShaderProfile(IDirect3DDevice9* device);
} // namespace platform
