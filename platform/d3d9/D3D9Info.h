#pragma once
// Facts about the device layer's numbers that both devices (and the renderer) need: sizes of
// formats, vertex formats and declaration types, and the published names of the enumerators.
#include "platform/d3d9/D3D9Types.h"

namespace platform
{
// Bits per pixel of a format: 4 for D3DFMT_DXT1, 8 for DXT2 to DXT5, 16 for the packed YUV
// formats, 0 for D3DFMT_UNKNOWN and for values that name no format.
uint32_t D3DFormatBitsPerPixel(D3DFORMAT format);
// DXT1 to DXT5: stored in 4x4 blocks of 8 (DXT1) or 16 bytes.
bool D3DFormatIsBlockCompressed(D3DFORMAT format);
uint32_t D3DFormatBlockBytes(D3DFORMAT format); // 0 for formats without blocks
bool D3DFormatIsDepthStencil(D3DFORMAT format);
uint32_t D3DFormatStencilBits(D3DFORMAT format);
// Bytes of one row of a surface (of 4x4 blocks for compressed formats) and the number of rows.
uint32_t D3DFormatRowBytes(D3DFORMAT format, uint32_t width);
uint32_t D3DFormatRowCount(D3DFORMAT format, uint32_t height);

// Bytes of one vertex of a flexible vertex format; 0 for a format without position.
uint32_t D3DFVFVertexSize(uint32_t fvf);
// Bytes of one element of a declaration type; 0 for D3DDECLTYPE_UNUSED and unknown types.
uint32_t D3DDeclTypeSize(uint32_t type);
// Vertices (or indices) that primitiveCount primitives of a type read; 0 for an unknown type.
uint64_t D3DPrimitiveVertexCount(D3DPRIMITIVETYPE type, uint32_t primitiveCount);

// The published names ("D3DFMT_X8R8G8B8", "D3DRS_ZENABLE", ...); null for values without one.
const char* D3DFormatName(D3DFORMAT format);
const char* D3DRenderStateName(D3DRENDERSTATETYPE state);
const char* D3DTextureStageStateName(D3DTEXTURESTAGESTATETYPE type);
const char* D3DSamplerStateName(D3DSAMPLERSTATETYPE type);
const char* D3DPrimitiveTypeName(D3DPRIMITIVETYPE type);
const char* D3DPoolName(D3DPOOL pool);
const char* D3DDevTypeName(D3DDEVTYPE type);
const char* D3DResourceTypeName(D3DRESOURCETYPE type);
const char* D3DResultCodeName(HRESULT result); // D3D_OK and the failure codes of D3D9Types.h

// Every render state Direct3D 9 defines, in ascending order (103 states).
extern const D3DRENDERSTATETYPE kD3DRenderStates[];
extern const uint32_t kD3DRenderStateCount;
} // namespace platform
