/*
 * Pins down the numeric values, names and size calculations of the Direct3D 9 declarations without
 * making a device. Tables pair each constant with its expected number and name, and the loops
 * print the row's name or number so that a mismatch can be traced. The values matter because
 * callers combine flags with bit operations and the size helpers decide how many bytes a row or
 * vertex takes. Unknown inputs are part of the contract: name lookups give null and size lookups
 * give 0.
 */
#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/D3D9Types.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(D3D9Types, ResultCodesKeepDirect3DNumbers)
{
    // The numbers are written unsigned because an HRESULT is signed and these codes have the top
    // bit set. The D3DERR codes add a decimal code to 0x88760000: D3DERR_INVALIDCALL is 2156,
    // which is 0x86C.
    const struct
    {
        HRESULT code;
        uint32_t value;
        const char* name;
    } table[] = {
        {E_FAIL, 0x80004005u, "E_FAIL"},
        {E_NOINTERFACE, 0x80004002u, "E_NOINTERFACE"},
        {E_OUTOFMEMORY, 0x8007000Eu, "E_OUTOFMEMORY"},
        {E_INVALIDARG, 0x80070057u, "E_INVALIDARG"},
        {D3DERR_OUTOFVIDEOMEMORY, 0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_WRONGTEXTUREFORMAT, 0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, 0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
        {D3DERR_UNSUPPORTEDCOLORARG, 0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, 0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
        {D3DERR_UNSUPPORTEDALPHAARG, 0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG"},
        {D3DERR_TOOMANYOPERATIONS, 0x8876081Du, "D3DERR_TOOMANYOPERATIONS"},
        {D3DERR_CONFLICTINGTEXTUREFILTER, 0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER"},
        {D3DERR_UNSUPPORTEDFACTORVALUE, 0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {D3DERR_CONFLICTINGRENDERSTATE, 0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE"},
        {D3DERR_UNSUPPORTEDTEXTUREFILTER, 0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
        {D3DERR_CONFLICTINGTEXTUREPALETTE, 0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {D3DERR_DRIVERINTERNALERROR, 0x88760827u, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_NOTFOUND, 0x88760866u, "D3DERR_NOTFOUND"},
        {D3DERR_MOREDATA, 0x88760867u, "D3DERR_MOREDATA"},
        {D3DERR_DEVICELOST, 0x88760868u, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, 0x88760869u, "D3DERR_DEVICENOTRESET"},
        {D3DERR_NOTAVAILABLE, 0x8876086Au, "D3DERR_NOTAVAILABLE"},
        {D3DERR_INVALIDDEVICE, 0x8876086Bu, "D3DERR_INVALIDDEVICE"},
        {D3DERR_INVALIDCALL, 0x8876086Cu, "D3DERR_INVALIDCALL"},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(static_cast<uint32_t>(row.code), row.value) << row.name;
        EXPECT_TRUE(FAILED(row.code)) << row.name;
        EXPECT_STREQ(D3DResultCodeName(row.code), row.name);
    }
    EXPECT_TRUE(SUCCEEDED(D3D_OK));
    EXPECT_STREQ(D3DResultCodeName(D3D_OK), "D3D_OK");
    // A code without an entry yields null, so callers must check before printing the name.
    EXPECT_EQ(D3DResultCodeName(static_cast<HRESULT>(0x88760001u)), nullptr);
}

TEST(D3D9Types, NumbersTheRendererCombinesKeepTheirValues)
{
    // A FourCC holds its characters with the first in the lowest byte: 0x44 0x58 0x54 0x31 are D,
    // X, T and 1. DXT5 differs only in the top byte, 0x35.
    EXPECT_EQ(D3DFMT_DXT1, 0x31545844u);
    EXPECT_EQ(D3DFMT_DXT5, 0x35545844u);
    EXPECT_EQ(D3DFMT_MULTI2_ARGB8, 0x3154454Du);
    // 0x002 + 0x010 + 0x040 + 0x100 = 0x152; the parts share no bits, so or-ing equals adding.
    EXPECT_EQ(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 0x152u);
    EXPECT_EQ(D3DFVF_XYZ | D3DFVF_TEX1, 0x102u);
    // 512 + 8 = 520, and the software processing flag below adds 16 to make 536.
    EXPECT_EQ(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 520u);
    EXPECT_EQ(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING, 536u);
    EXPECT_EQ(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 0x103u);
    EXPECT_EQ(D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, 0x50u);
    EXPECT_EQ(D3DTS_WORLDMATRIX(0), D3DTS_WORLD);
    // World matrices are numbered upward from 256, so matrix 3 is 256 + 3.
    EXPECT_EQ(D3DTS_WORLDMATRIX(3), 259u);
    // The upper half tells the shader kind, 0xFFFF for pixel and 0xFFFE for vertex; below it come
    // one byte for the major and one for the minor version.
    EXPECT_EQ(D3DPS_VERSION(2, 0), 0xFFFF0200u);
    EXPECT_EQ(D3DVS_VERSION(1, 1), 0xFFFE0101u);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(D3DPS_VERSION(3, 0)), 3u);
    // The generation mode sits in the upper half and the coordinate set in the lower, so the two
    // can be or-ed into one stage state value.
    EXPECT_EQ(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 2u, 0x30002u);
    EXPECT_EQ(D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0x22u);
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    EXPECT_EQ(end.Stream, 0xFF);
    EXPECT_EQ(end.Type, D3DDECLTYPE_UNUSED);
}

TEST(D3D9Types, RenderStateListIsDirect3D9sOwn)
{
    // 103 states from D3DRS_ZENABLE (7) to D3DRS_BLENDOPALPHA (209), ascending, each named.
    ASSERT_EQ(kD3DRenderStateCount, 103u);
    // Together with the count, the two ends and the strict order below fix the shape of the list:
    // an added, dropped or repeated state would show up.
    EXPECT_EQ(kD3DRenderStates[0], D3DRS_ZENABLE);
    EXPECT_EQ(kD3DRenderStates[102], D3DRS_BLENDOPALPHA);
    for (uint32_t i = 0; i < kD3DRenderStateCount; ++i)
    {
        ASSERT_NE(D3DRenderStateName(kD3DRenderStates[i]), nullptr) << kD3DRenderStates[i];
        // The first entry has no predecessor to compare with.
        if (i)
        {
            EXPECT_LT(kD3DRenderStates[i - 1], kD3DRenderStates[i]);
        }
    }
    EXPECT_STREQ(D3DRenderStateName(D3DRS_DIFFUSEMATERIALSOURCE), "D3DRS_DIFFUSEMATERIALSOURCE");
    EXPECT_EQ(D3DRS_DIFFUSEMATERIALSOURCE, 145u);
    // 10 lies in a gap between the defined states, so being inside the range is not enough to have
    // a name.
    EXPECT_EQ(D3DRenderStateName(static_cast<D3DRENDERSTATETYPE>(10)), nullptr);
    EXPECT_STREQ(D3DTextureStageStateName(D3DTSS_RESULTARG), "D3DTSS_RESULTARG");
    EXPECT_STREQ(D3DSamplerStateName(D3DSAMP_DMAPOFFSET), "D3DSAMP_DMAPOFFSET");
}

TEST(D3D9Info, FormatSizesAndNames)
{
    // Block formats are given as an average: a 4x4 DXT1 block takes 8 bytes, so 64 bits / 16
    // texels = 4, and a 16-byte DXT5 block gives 8.
    const struct
    {
        D3DFORMAT format;
        uint32_t bits;
        const char* name;
    } table[] = {
        {D3DFMT_R8G8B8, 24, "D3DFMT_R8G8B8"},
        {D3DFMT_X8R8G8B8, 32, "D3DFMT_X8R8G8B8"},
        {D3DFMT_R5G6B5, 16, "D3DFMT_R5G6B5"},
        {D3DFMT_A8, 8, "D3DFMT_A8"},
        {D3DFMT_A16B16G16R16, 64, "D3DFMT_A16B16G16R16"},
        {D3DFMT_P8, 8, "D3DFMT_P8"},
        {D3DFMT_D24S8, 32, "D3DFMT_D24S8"},
        {D3DFMT_D16, 16, "D3DFMT_D16"},
        {D3DFMT_DXT1, 4, "D3DFMT_DXT1"},
        {D3DFMT_DXT5, 8, "D3DFMT_DXT5"},
        {D3DFMT_A32B32G32R32F, 128, "D3DFMT_A32B32G32R32F"},
        {D3DFMT_CxV8U8, 16, "D3DFMT_CxV8U8"},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(D3DFormatBitsPerPixel(row.format), row.bits) << row.name;
        EXPECT_STREQ(D3DFormatName(row.format), row.name);
    }
    EXPECT_EQ(D3DFormatName(D3DFMT_UNKNOWN), nullptr);
    EXPECT_EQ(D3DFormatName(static_cast<D3DFORMAT>(200)), nullptr);
    EXPECT_EQ(D3DFormatBitsPerPixel(static_cast<D3DFORMAT>(118)), 0u);

    // Compressed formats are laid out in rows of 4x4 blocks.
    EXPECT_EQ(D3DFormatRowBytes(D3DFMT_DXT1, 10), 24u);
    // A width of 10 rounds up to 3 blocks: 3 * 8 = 24 bytes for DXT1 and 3 * 16 = 48 for DXT3. Ten
    // rows likewise make 3 block rows.
    EXPECT_EQ(D3DFormatRowBytes(D3DFMT_DXT3, 10), 48u);
    EXPECT_EQ(D3DFormatRowCount(D3DFMT_DXT5, 10), 3u);
    // 3 texels of 3 bytes give 9: the row size is not padded to a multiple of 4.
    EXPECT_EQ(D3DFormatRowBytes(D3DFMT_R8G8B8, 3), 9u);
    EXPECT_EQ(D3DFormatStencilBits(D3DFMT_D24X8), 0u);
    EXPECT_EQ(D3DFormatStencilBits(D3DFMT_D15S1), 1u);
}

TEST(D3D9Info, VertexSizes)
{
    // Sizes add up per component. The second row is 12 position + 12 normal + 4 colour + 8
    // coordinates = 36; XYZRHW has four floats, so the third is 16 + 4 + 8 = 28.
    const struct
    {
        uint32_t fvf;
        uint32_t size;
    } fvfs[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZB3 | D3DFVF_NORMAL | D3DFVF_TEX2, 12 + 12 + 12 + 16},
        {D3DFVF_XYZ | D3DFVF_TEX1 | (1u << 16), 24}, // one set of three coordinates
        {D3DFVF_NORMAL, 0},                          // no position
    };
    for (const auto& row : fvfs)
        EXPECT_EQ(D3DFVFVertexSize(row.fvf), row.size) << std::hex << row.fvf;

    // Indexed by the type's number, so the order must follow the enumeration. The loop includes
    // D3DDECLTYPE_UNUSED, whose size is the closing 0.
    const uint32_t declSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    for (uint32_t type = 0; type <= D3DDECLTYPE_UNUSED; ++type)
        EXPECT_EQ(D3DDeclTypeSize(type), declSizes[type]) << type;

    // Lists take 3, 2 or 1 vertices per primitive, while strips and fans share them: n + 2 for
    // triangles and n + 1 for lines. Zero primitives of a list need none.
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLELIST, 2), 6u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLESTRIP, 2), 4u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLEFAN, 3), 5u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_LINELIST, 3), 6u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_LINESTRIP, 3), 4u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_POINTLIST, 3), 3u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLELIST, 0), 0u);
}
