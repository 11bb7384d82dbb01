/*
 * Supplies the constants, enumerations and plain records that the device interfaces take and
 * return. Nothing here holds state; the few functions are constexpr helpers that pack, unpack or
 * test numbers. States travel as pairs of uint32_t: one enumeration picks the slot (D3DRS_*,
 * D3DTSS_*, D3DSAMP_*) and another, a flag set or the bits of a float gives its value. The
 * capability masks near the end tell which of those values a device accepts, and the records carry
 * descriptions, locks and parameters between caller and device.
 */
#pragma once
// Numbers, flags and plain structures of the graphics device layer. Every value keeps Direct3D
// 9's numbering, because the renderer, the shader files and the state tables store these
// numbers and translate them one to one. Only what the renderer calls is here.
#include <cstdint>

namespace platform
{
// ---------------------------------------------------------------------------------------------
// Basic types

using HRESULT = int32_t;
using D3DCOLOR = uint32_t; // 0xAARRGGBB

// A window the device presents to: the same alias as the window layer's (an SDL window, or
// an opaque value in tests).
using HWND = void*;

// Right and bottom are exclusive, as in Win32: {0, 0, 640, 480} covers 640 by 480 pixels, and the
// width is right - left.
struct RECT
{
    int32_t left, top, right, bottom;
};
struct POINT
{
    int32_t x, y;
};

// Puts the first character in the lowest byte: 'D', 'X', 'T', '1' gives 0x31545844, which reads
// "DXT1" in little-endian memory. The casts to uint8_t matter where char is signed, because a
// negative character would otherwise be sign-extended over the bytes above it.
constexpr uint32_t MAKEFOURCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// ---------------------------------------------------------------------------------------------
// Result codes

constexpr HRESULT MakeFailure(uint32_t code)
{
    // The failure codes have bit 31 set, so the cast turns them negative while keeping their bits:
    // 0x8876086C becomes -2005530516. SUCCEEDED and FAILED depend on that sign.
    return static_cast<HRESULT>(code);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1; // a query's data is not ready yet
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = MakeFailure(0x80004005u);
constexpr HRESULT E_NOINTERFACE = MakeFailure(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = MakeFailure(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeFailure(0x80070057u);
constexpr HRESULT E_NOTIMPL = MakeFailure(0x80004001u);

// Direct3D's own failures carry facility 0x876 in the upper half and their number in the lower 16
// bits: 0x8876086C is code 2156.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeFailure(0x8876017Cu);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeFailure(0x88760818u);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeFailure(0x88760819u);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeFailure(0x8876081Au);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeFailure(0x8876081Bu);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeFailure(0x8876081Cu);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeFailure(0x8876081Du);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeFailure(0x8876081Eu);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeFailure(0x8876081Fu);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeFailure(0x88760821u);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeFailure(0x88760822u);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeFailure(0x88760826u);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeFailure(0x88760827u);
constexpr HRESULT D3DERR_NOTFOUND = MakeFailure(0x88760866u);
constexpr HRESULT D3DERR_MOREDATA = MakeFailure(0x88760867u);
constexpr HRESULT D3DERR_DEVICELOST = MakeFailure(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeFailure(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeFailure(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeFailure(0x8876086Bu);
constexpr HRESULT D3DERR_INVALIDCALL = MakeFailure(0x8876086Cu);

// Looks at the sign only, so S_FALSE counts as success. Code that polls a query has to compare
// with S_OK to tell finished data from pending data.
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// ---------------------------------------------------------------------------------------------
// Formats

enum D3DFORMAT : uint32_t
{
    D3DFMT_UNKNOWN = 0,

    D3DFMT_R8G8B8 = 20,
    // Channel names run from the highest bits to the lowest. A pixel of this format is 0xAARRGGBB
    // as a 32-bit number, and so lies in little-endian memory as the bytes B, G, R, A.
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,

    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,

    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,

    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_A2W10V10U10 = 67,

    // Formats named by four characters have values far above the small numbers around them (UYVY
    // is 0x59565955), so a table cannot be indexed by format directly.
    D3DFMT_UYVY = MAKEFOURCC('U', 'Y', 'V', 'Y'),
    D3DFMT_R8G8_B8G8 = MAKEFOURCC('R', 'G', 'B', 'G'),
    D3DFMT_YUY2 = MAKEFOURCC('Y', 'U', 'Y', '2'),
    D3DFMT_G8R8_G8B8 = MAKEFOURCC('G', 'R', 'G', 'B'),
    D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1'),
    // DXT2 and DXT4 are stored like DXT3 and DXT5; they differ only in stating that the colour is
    // already multiplied by alpha.
    D3DFMT_DXT2 = MAKEFOURCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MAKEFOURCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5'),

    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_D32F_LOCKABLE = 82,
    D3DFMT_D24FS8 = 83,

    // 81 lies between D3DFMT_D16 (80) and D3DFMT_D32F_LOCKABLE (82), so a range test from 70 to 83
    // would take this luminance format for a depth format.
    D3DFMT_L16 = 81,

    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,

    D3DFMT_Q16W16V16U16 = 110,

    D3DFMT_MULTI2_ARGB8 = MAKEFOURCC('M', 'E', 'T', '1'),

    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,

    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,

    D3DFMT_CxV8U8 = 117,
};

// ---------------------------------------------------------------------------------------------
// Render states and their values

enum D3DRENDERSTATETYPE : uint32_t
{
    // The numbers have gaps and end at 209, so an array indexed directly by state needs 210
    // entries, some of which name no state.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // The reference is an 8-bit value from 0 to 255, not a float: 0x80 compares alpha with
    // 128/255.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density are floats whose bit pattern is passed through the uint32_t
    // value: 1.0f goes in as 0x3F800000. A numeric conversion to 1 would give a tiny number
    // instead. The point size, point scale, tween factor and depth bias states work the same way.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    // Three outcomes pick the operation: FAIL when the stencil test fails, ZFAIL when it passes
    // but the depth test fails, PASS when both pass.
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    // The test is (reference & mask) func (stored & mask), with the reference on the left.
    // Reference 0x12, mask 0x0F and stored 0x35 under LESSEQUAL compare 2 <= 5 and pass.
    // STENCILWRITEMASK limits only what is written.
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP1 = 129,
    D3DRS_WRAP2 = 130,
    D3DRS_WRAP3 = 131,
    D3DRS_WRAP4 = 132,
    D3DRS_WRAP5 = 133,
    D3DRS_WRAP6 = 134,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONDEGREE = 172,
    D3DRS_NORMALDEGREE = 173,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_ANTIALIASEDLINEENABLE = 176,
    D3DRS_MINTESSELLATIONLEVEL = 178,
    D3DRS_MAXTESSELLATIONLEVEL = 179,
    D3DRS_ADAPTIVETESS_X = 180,
    D3DRS_ADAPTIVETESS_Y = 181,
    D3DRS_ADAPTIVETESS_Z = 182,
    D3DRS_ADAPTIVETESS_W = 183,
    D3DRS_ENABLEADAPTIVETESSELLATION = 184,
    // While this is on, the plain stencil operations and function serve clockwise triangles and
    // the CCW_ states counter-clockwise ones. Reference and both masks stay shared. Culling must
    // be off for both sides to reach the stencil buffer.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    // Target 0 has its write mask at 168, apart from these: 189 + n holds only for targets 1 to 3.
    D3DRS_COLORWRITEENABLE1 = 190,
    D3DRS_COLORWRITEENABLE2 = 191,
    D3DRS_COLORWRITEENABLE3 = 192,
    D3DRS_BLENDFACTOR = 193,
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    // The upper wrap states do not continue from WRAP7 (135). Coordinate set n uses 128 + n below
    // 8 and 190 + n from 8 on.
    D3DRS_WRAP8 = 198,
    D3DRS_WRAP9 = 199,
    D3DRS_WRAP10 = 200,
    D3DRS_WRAP11 = 201,
    D3DRS_WRAP12 = 202,
    D3DRS_WRAP13 = 203,
    D3DRS_WRAP14 = 204,
    D3DRS_WRAP15 = 205,
    // While this is off, alpha is blended with SRCBLEND, DESTBLEND and BLENDOP like the colour,
    // and the three states below have no effect.
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};

// The first two values match false and true, so code that passes a bool still works. USEW needs a
// device that reports D3DPRASTERCAPS_WBUFFER.
enum D3DZBUFFERTYPE : uint32_t
{
    D3DZB_FALSE = 0,
    D3DZB_TRUE = 1,
    D3DZB_USEW = 2,
};

enum D3DFILLMODE : uint32_t
{
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
};

enum D3DSHADEMODE : uint32_t
{
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
    D3DSHADE_PHONG = 3,
};

// Factors for source and destination, each multiplied with its colour before D3DBLENDOP combines
// them. With SRCALPHA and INVSRCALPHA, a source of 1.0 at alpha 0.25 over 0.4 gives 0.25 + 0.75 *
// 0.4 = 0.55.
enum D3DBLEND : uint32_t
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    // The two BOTH values are meant for the source factor only; they also replace the destination
    // factor, whatever D3DRS_DESTBLEND says.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
    D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};

// SUBTRACT is source minus destination and REVSUBTRACT destination minus source. MIN and MAX
// compare the two colours without applying the blend factors.
enum D3DBLENDOP : uint32_t
{
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

// Names the winding that is thrown away, not the one that is drawn. Direct3D's default is CCW,
// which leaves clockwise triangles visible.
enum D3DCULL : uint32_t
{
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

// The new value stands on the left: LESS passes when the incoming depth is smaller than the stored
// one. Value minus one is a bit set of less (1), equal (2) and greater (4): LESSEQUAL is 4, and 4
// - 1 = 3 = less | equal.
enum D3DCMPFUNC : uint32_t
{
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// The SAT forms stop at the ends of the range and the plain ones wrap: in an 8-bit stencil, 255
// stays 255 with INCRSAT and becomes 0 with INCR.
enum D3DSTENCILOP : uint32_t
{
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};

// LINEAR uses the fog start and end, the exponential modes only the density. The linear factor is
// (end - d) / (end - start), where 1 means no fog: start 10, end 50 and distance 20 give 0.75.
enum D3DFOGMODE : uint32_t
{
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

// COLOR1 is the vertex's diffuse colour and COLOR2 its specular colour. They are consulted only
// while D3DRS_COLORVERTEX is on.
enum D3DMATERIALCOLORSOURCE : uint32_t
{
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

// Values of D3DRS_WRAP0..15.
constexpr uint32_t D3DWRAP_U = 0x1;
// A wrap bit makes interpolation take the shorter way round: between 0.9 and 0.1 it crosses 1.0, a
// distance of 0.2, rather than running back over 0.8.
constexpr uint32_t D3DWRAP_V = 0x2;
constexpr uint32_t D3DWRAP_W = 0x4;

// Counts the weights stored in the vertex; one more matrix takes part, weighted with what is left
// to 1. With 2WEIGHTS, 0.5 and 0.3 leave 0.2 for the third matrix. 0WEIGHTS uses a single matrix
// at full weight and is numbered 256, so the value cannot be used as a count unchecked.
enum D3DVERTEXBLENDFLAGS : uint32_t
{
    D3DVBF_DISABLE = 0,
    D3DVBF_1WEIGHTS = 1,
    D3DVBF_2WEIGHTS = 2,
    D3DVBF_3WEIGHTS = 3,
    D3DVBF_TWEENING = 255,
    D3DVBF_0WEIGHTS = 256,
};

enum D3DPATCHEDGESTYLE : uint32_t
{
    D3DPATCHEDGE_DISCRETE = 0,
    D3DPATCHEDGE_CONTINUOUS = 1,
};

// The sense is the reverse of a bool: 0 turns the debug monitor token on and 1 turns it off.
enum D3DDEBUGMONITORTOKENS : uint32_t
{
    D3DDMT_ENABLE = 0,
    D3DDMT_DISABLE = 1,
};

// The value is the degree itself, which is why 4 is skipped.
enum D3DDEGREETYPE : uint32_t
{
    D3DDEGREE_LINEAR = 1,
    D3DDEGREE_QUADRATIC = 2,
    D3DDEGREE_CUBIC = 3,
    D3DDEGREE_QUINTIC = 5,
};

// ---------------------------------------------------------------------------------------------
// Texture stages and samplers

enum D3DTEXTURESTAGESTATETYPE : uint32_t
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    // The third operand, read by three-operand operations such as MULTIPLYADD and LERP. Its number
    // is not next to those of arguments 1 and 2, so argument states cannot be reached by counting.
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_CONSTANT = 32,
};

// Generation flags OR-ed into the D3DTSS_TEXCOORDINDEX value.
constexpr uint32_t D3DTSS_TCI_PASSTHRU = 0x00000;
// The upper 16 bits form one field, not separate flags: 0x30000 equals the normal and position
// values OR-ed together. Mask the field and compare it whole. The low 16 bits keep the coordinate
// set index, so 0x20001 is the camera-space position with index 1.
constexpr uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
constexpr uint32_t D3DTSS_TCI_SPHEREMAP = 0x40000;

// A colour operation of DISABLE ends the cascade at that stage, so later stages do not run. The
// signed additions subtract a half: ADDSIGNED of 0.6 and 0.7 gives 0.8.
enum D3DTEXTUREOP : uint32_t
{
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// Texture arguments.
constexpr uint32_t D3DTA_SELECTMASK = 0x0000000F;
// The low four bits choose the source and the two flags at the end modify it: 0x12 is one minus
// the texture, 0x22 the texture's alpha in all channels. DIFFUSE is 0, so the source must be
// masked and compared, not tested as a bit.
constexpr uint32_t D3DTA_DIFFUSE = 0x00000000;
constexpr uint32_t D3DTA_CURRENT = 0x00000001;
constexpr uint32_t D3DTA_TEXTURE = 0x00000002;
constexpr uint32_t D3DTA_TFACTOR = 0x00000003;
constexpr uint32_t D3DTA_SPECULAR = 0x00000004;
constexpr uint32_t D3DTA_TEMP = 0x00000005;
constexpr uint32_t D3DTA_CONSTANT = 0x00000006;
constexpr uint32_t D3DTA_COMPLEMENT = 0x00000010;
constexpr uint32_t D3DTA_ALPHAREPLICATE = 0x00000020;

// The count is a number and PROJECTED a flag added to it: 259 is COUNT3 with PROJECTED, which
// divides the first two coordinates by the third.
enum D3DTEXTURETRANSFORMFLAGS : uint32_t
{
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    D3DTTFF_PROJECTED = 256,
};

enum D3DSAMPLERSTATETYPE : uint32_t
{
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    // A float passed by its bit pattern, like the float render states.
    D3DSAMP_MIPMAPLODBIAS = 8,
    // The index of the most detailed level that may be used, so 0 allows all levels and a larger
    // number drops the biggest ones.
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
    D3DSAMP_ELEMENTINDEX = 12,
    D3DSAMP_DMAPOFFSET = 13,
};

// For a coordinate of 1.25, WRAP reads 0.25, MIRROR 0.75 and CLAMP the edge. MIRRORONCE mirrors
// around zero and then clamps: -0.3 reads 0.3 and 1.7 reads the edge.
enum D3DTEXTUREADDRESS : uint32_t
{
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

// NONE is meaningful for the mip filter, where it switches mipmapping off. The values 4 and 5 name
// no filter here.
enum D3DTEXTUREFILTERTYPE : uint32_t
{
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_PYRAMIDALQUAD = 6,
    D3DTEXF_GAUSSIANQUAD = 7,
};

// Samplers beyond the 16 pixel samplers.
constexpr uint32_t D3DDMAPSAMPLER = 256;
// Sampler numbers jump from 15 to 256, and the vertex samplers run from 257 to 260. Per-sampler
// storage has to remap them, or reject them before indexing.
constexpr uint32_t D3DVERTEXTEXTURESAMPLER0 = 257;
constexpr uint32_t D3DVERTEXTEXTURESAMPLER3 = 260;

// ---------------------------------------------------------------------------------------------
// Transforms

enum D3DTRANSFORMSTATETYPE : uint32_t
{
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
    D3DTS_WORLD1 = 257,
    D3DTS_WORLD2 = 258,
    D3DTS_WORLD3 = 259,
};

// Numbers the matrices of vertex blending: index 3 gives 259, the same as D3DTS_WORLD3. Higher
// indices give values without an enumerator, which the fixed uint32_t type of the enumeration
// allows. The index is not checked; Direct3D's range is 0 to 255.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(uint32_t index)
{
    return static_cast<D3DTRANSFORMSTATETYPE>(256 + index);
}

// ---------------------------------------------------------------------------------------------
// Geometry

enum D3DPRIMITIVETYPE : uint32_t
{
    // For n primitives, a point list reads n vertices, a line list 2n, a line strip n + 1, a
    // triangle list 3n, and a strip or fan n + 2. Two triangles thus take 6 vertices as a list but
    // 4 as a strip.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex format bits.
constexpr uint32_t D3DFVF_XYZ = 0x002;
// Marks positions already in screen space, with the reciprocal of w as fourth float; such vertices
// skip the transforms and lighting.
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
// The position kind is a field, not a set of bits: XYZB1 (0x006) equals XYZ | XYZRHW. Mask with
// D3DFVF_POSITION_MASK before comparing. XYZBn adds n floats after the position, so XYZB2 takes 12
// + 8 = 20 bytes.
constexpr uint32_t D3DFVF_XYZB1 = 0x006;
constexpr uint32_t D3DFVF_XYZB2 = 0x008;
constexpr uint32_t D3DFVF_XYZB3 = 0x00A;
constexpr uint32_t D3DFVF_XYZB4 = 0x00C;
constexpr uint32_t D3DFVF_XYZB5 = 0x00E;
constexpr uint32_t D3DFVF_POSITION_MASK = 0x400E;
constexpr uint32_t D3DFVF_NORMAL = 0x010;
constexpr uint32_t D3DFVF_PSIZE = 0x020;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
// The number of texture coordinate sets is (fvf & mask) >> 8. For 0x112 (XYZ, NORMAL, TEX1) that
// is 1, and the vertex has 12 + 12 + 8 = 32 bytes with the default two floats per set.
constexpr uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t D3DFVF_TEX0 = 0x000;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DFVF_TEX2 = 0x200;
constexpr uint32_t D3DFVF_TEX3 = 0x300;
constexpr uint32_t D3DFVF_TEX4 = 0x400;
constexpr uint32_t D3DFVF_TEX5 = 0x500;
constexpr uint32_t D3DFVF_TEX6 = 0x600;
constexpr uint32_t D3DFVF_TEX7 = 0x700;
constexpr uint32_t D3DFVF_TEX8 = 0x800;
// The last blend value holds four packed matrix indices instead of a weight: XYZB4 with this flag
// carries three weights and one set of indices.
constexpr uint32_t D3DFVF_LASTBETA_UBYTE4 = 0x1000;
constexpr uint32_t D3DFVF_LASTBETA_D3DCOLOR = 0x8000;

enum D3DDECLTYPE : uint8_t
{
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UDEC3 = 13,
    D3DDECLTYPE_DEC3N = 14,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : uint8_t
{
    D3DDECLMETHOD_DEFAULT = 0,
    D3DDECLMETHOD_PARTIALU = 1,
    D3DDECLMETHOD_PARTIALV = 2,
    D3DDECLMETHOD_CROSSUV = 3,
    D3DDECLMETHOD_UV = 4,
    D3DDECLMETHOD_LOOKUP = 5,
    D3DDECLMETHOD_LOOKUPPRESAMPLED = 6,
};

// Usage together with UsageIndex is what ties an element to a vertex shader input, so TEXCOORD 0
// and TEXCOORD 1 are different inputs. POSITIONT is the declaration's counterpart of
// D3DFVF_XYZRHW.
enum D3DDECLUSAGE : uint8_t
{
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};

constexpr uint32_t MAXD3DDECLLENGTH = 64; // elements, not counting the end element

// Offset counts bytes from the start of the vertex within its own stream: a FLOAT3 position at 0
// and a FLOAT3 normal at 12 put a FLOAT2 texture coordinate at 24.
struct D3DVERTEXELEMENT9
{
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;   // D3DDECLTYPE
    uint8_t Method; // D3DDECLMETHOD
    uint8_t Usage;  // D3DDECLUSAGE
    uint8_t UsageIndex;
};

// The element that ends every declaration.
constexpr D3DVERTEXELEMENT9 D3DDECL_END()
{
    // Stream 0xFF is no usable stream number, so a reader can stop on it. An array without this
    // element gives no other sign of where it ends.
    return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
}

// ---------------------------------------------------------------------------------------------
// Resources

enum D3DPOOL : uint32_t
{
    // In Direct3D 9, DEFAULT resources must be released before Reset and made again afterwards,
    // while the other pools survive it. SCRATCH resources cannot be bound to the device.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

// Usage flags.
constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x00000001;
constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x00000002;
constexpr uint32_t D3DUSAGE_WRITEONLY = 0x00000008;
constexpr uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x00000010;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x00000200;
// A question for CheckDeviceFormat, whether a format can be blended into after the pixel shader,
// not a way to create a resource.
constexpr uint32_t D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x00080000;

// Lock flags.
constexpr uint32_t D3DLOCK_READONLY = 0x00000010;
// NOOVERWRITE promises not to touch data that earlier draws may still read; DISCARD gives up the
// old contents. A dynamic buffer is usually filled by appending with NOOVERWRITE and restarting at
// offset 0 with DISCARD when the next batch does not fit.
constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x00001000;
constexpr uint32_t D3DLOCK_DISCARD = 0x00002000;

enum D3DRESOURCETYPE : uint32_t
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// The faces come in pairs per axis, so face / 2 is the axis and the lowest bit the sign: 3 is axis
// 1 (Y), negative.
enum D3DCUBEMAP_FACES : uint32_t
{
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// From 2 on, the value is the sample count. 1 does not mean one sample: NONMASKABLE leaves the
// choice to the quality level.
enum D3DMULTISAMPLE_TYPE : uint32_t
{
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_3_SAMPLES = 3,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_5_SAMPLES = 5,
    D3DMULTISAMPLE_6_SAMPLES = 6,
    D3DMULTISAMPLE_7_SAMPLES = 7,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_9_SAMPLES = 9,
    D3DMULTISAMPLE_10_SAMPLES = 10,
    D3DMULTISAMPLE_11_SAMPLES = 11,
    D3DMULTISAMPLE_12_SAMPLES = 12,
    D3DMULTISAMPLE_13_SAMPLES = 13,
    D3DMULTISAMPLE_14_SAMPLES = 14,
    D3DMULTISAMPLE_15_SAMPLES = 15,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width;
    uint32_t Height;
};

struct D3DVOLUME_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Width;
    uint32_t Height;
    uint32_t Depth;
};

struct D3DVERTEXBUFFER_DESC
{
    D3DFORMAT Format; // D3DFMT_VERTEXDATA
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
    uint32_t FVF;
};

struct D3DINDEXBUFFER_DESC
{
    D3DFORMAT Format; // D3DFMT_INDEX16 or D3DFMT_INDEX32
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    uint32_t Size;
};

// pBits points to the top left of the locked area, and row y starts at pBits + y * Pitch. Step by
// Pitch, not by the width, since rows may be padded.
struct D3DLOCKED_RECT
{
    int32_t Pitch;
    void* pBits;
};

// Front and Back come last, which matters for brace initialisation. Right, Bottom and Back are
// exclusive.
struct D3DBOX
{
    uint32_t Left, Top, Right, Bottom, Front, Back;
};

// Texel (x, y, z) of an uncompressed format lies at z * SlicePitch + y * RowPitch + x * texel size
// from pBits.
struct D3DLOCKED_BOX
{
    int32_t RowPitch;
    int32_t SlicePitch;
    void* pBits;
};

// ---------------------------------------------------------------------------------------------
// Fixed-function data

struct D3DVECTOR
{
    float x, y, z;
};

struct D3DCOLORVALUE
{
    float r, g, b, a;
};

// Vectors multiply from the left, so chained transforms read in the order they apply: world * view
// * projection. A move by 5 along x puts 5 in m[3][0].
struct D3DMATRIX
{
    float m[4][4]; // row-vector convention: rows 0-2 the axes, row 3 the translation
};

// MinZ and MaxZ are the depth range that projected z from 0 to 1 is mapped to, normally 0 and 1.
struct D3DVIEWPORT9
{
    uint32_t X, Y, Width, Height;
    float MinZ, MaxZ;
};

struct D3DRECT
{
    int32_t x1, y1, x2, y2;
};

enum D3DLIGHTTYPE : uint32_t
{
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// Point and spot light fades by 1 / (A0 + A1 * d + A2 * d * d) and ends at Range: with 1, 0.1 and
// 0, distance 10 gives 0.5. Directional lights use neither position, range nor attenuation.
struct D3DLIGHT9
{
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Full cone angles in radians: full brightness inside Theta, none outside Phi, with Falloff
    // shaping the part between.
    float Theta;
    float Phi;
};

// Ambient comes before Specular here but after it in D3DLIGHT9, so values listed by position
// cannot be copied from one to the other.
struct D3DMATERIAL9
{
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// Bits of D3DRS_CLIPPLANEENABLE.
constexpr uint32_t D3DCLIPPLANE0 = 0x01;
constexpr uint32_t D3DCLIPPLANE1 = 0x02;
constexpr uint32_t D3DCLIPPLANE2 = 0x04;
constexpr uint32_t D3DCLIPPLANE3 = 0x08;
constexpr uint32_t D3DCLIPPLANE4 = 0x10;
constexpr uint32_t D3DCLIPPLANE5 = 0x20;
constexpr uint32_t D3DMAXUSERCLIPPLANES = 6;

// Queries.
enum D3DQUERYTYPE : uint32_t
{
    D3DQUERYTYPE_VCACHE = 4,
    D3DQUERYTYPE_RESOURCEMANAGER = 5,
    D3DQUERYTYPE_VERTEXSTATS = 6,
    D3DQUERYTYPE_EVENT = 8,
    D3DQUERYTYPE_OCCLUSION = 9,
};

// Query Issue flags and GetData flags.
constexpr uint32_t D3DISSUE_END = 0x1;
// END has the lower bit. An occlusion query is issued with BEGIN and then END; an event query with
// END alone.
constexpr uint32_t D3DISSUE_BEGIN = 0x2;
// Asks that pending commands be sent to the device; without it, a loop waiting on GetData may wait
// for work that has not been submitted.
constexpr uint32_t D3DGETDATA_FLUSH = 0x1;

// Clear flags.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

// Shader version tokens: pixel 0xFFFF0000 + major * 256 + minor, vertex 0xFFFE0000 + ...
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor)
{
    // Version 2.0 gives 0xFFFF0200. Versions of one shader kind can be compared as plain numbers,
    // but a pixel token is larger than any vertex token. The minor number must stay below 256, or
    // it spills into the major one.
    return 0xFFFF0000u | (major << 8) | minor;
}
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t D3DSHADER_VERSION_MAJOR(uint32_t version)
{
    // Ignores the upper half, so it serves pixel and vertex tokens alike: 0xFFFE0300 gives 3.
    return (version >> 8) & 0xFF;
}
constexpr uint32_t D3DSHADER_VERSION_MINOR(uint32_t version)
{
    return version & 0xFF;
}

// ---------------------------------------------------------------------------------------------
// Adapters, devices and presentation

constexpr uint32_t D3D_SDK_VERSION = 32;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

enum D3DDEVTYPE : uint32_t
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

// Behaviour flags of device creation.
constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x02;
constexpr uint32_t D3DCREATE_MULTITHREADED = 0x04;
constexpr uint32_t D3DCREATE_PUREDEVICE = 0x10;
// Device creation takes exactly one of the software, hardware and mixed flags.
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

enum D3DSWAPEFFECT : uint32_t
{
    // After a present with DISCARD the back buffer's contents are undefined, so each frame must be
    // drawn in full. Direct3D allows multisampling with this effect only.
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DBACKBUFFER_TYPE : uint32_t
{
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_LEFT = 1,
    D3DBACKBUFFER_TYPE_RIGHT = 2,
};

// Presentation intervals (also the bits of D3DCAPS9::PresentationIntervals).
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
// These are bits, not counts: THREE is 4 and FOUR is 8. DEFAULT is 0 and so cannot be tested for
// in a capability mask.
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 0x00000001;
constexpr uint32_t D3DPRESENT_INTERVAL_TWO = 0x00000002;
constexpr uint32_t D3DPRESENT_INTERVAL_THREE = 0x00000004;
constexpr uint32_t D3DPRESENT_INTERVAL_FOUR = 0x00000008;
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;

// Windowed and EnableAutoDepthStencil are one-byte bools where Direct3D has four-byte BOOLs, so
// the layout differs from the system structure and the record must not be passed off as one. A
// windowed device takes a refresh rate of 0.
struct D3DPRESENT_PARAMETERS
{
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    bool Windowed;
    bool EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

struct D3DDISPLAYMODE
{
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
};

constexpr uint32_t MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    char DeviceName[32];
    uint32_t VendorId;
    uint32_t DeviceId;
};

// ---------------------------------------------------------------------------------------------
// Capabilities (the fields the renderer reads)

// D3DCAPS9::PrimitiveMiscCaps
constexpr uint32_t D3DPMISCCAPS_MASKZ = 0x00000002;
constexpr uint32_t D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr uint32_t D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr uint32_t D3DPMISCCAPS_CULLCCW = 0x00000040;
constexpr uint32_t D3DPMISCCAPS_COLORWRITEENABLE = 0x00000080;
constexpr uint32_t D3DPMISCCAPS_BLENDOP = 0x00000800;
constexpr uint32_t D3DPMISCCAPS_SEPARATEALPHABLEND = 0x00020000;
constexpr uint32_t D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS = 0x00040000;
constexpr uint32_t D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING = 0x00080000;

// D3DCAPS9::RasterCaps
constexpr uint32_t D3DPRASTERCAPS_DITHER = 0x00000001;
constexpr uint32_t D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr uint32_t D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
constexpr uint32_t D3DPRASTERCAPS_FOGTABLE = 0x00000100;
constexpr uint32_t D3DPRASTERCAPS_MIPMAPLODBIAS = 0x00002000;
constexpr uint32_t D3DPRASTERCAPS_FOGRANGE = 0x00010000;
constexpr uint32_t D3DPRASTERCAPS_ANISOTROPY = 0x00020000;
constexpr uint32_t D3DPRASTERCAPS_WBUFFER = 0x00040000;
constexpr uint32_t D3DPRASTERCAPS_WFOG = 0x00100000;
constexpr uint32_t D3DPRASTERCAPS_ZFOG = 0x00200000;
constexpr uint32_t D3DPRASTERCAPS_SCISSORTEST = 0x01000000;
constexpr uint32_t D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x02000000;
constexpr uint32_t D3DPRASTERCAPS_DEPTHBIAS = 0x04000000;

// D3DCAPS9::TextureCaps
constexpr uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
// This bit and SQUAREONLY report restrictions rather than abilities: when set, texture sizes must
// be powers of two, or width and height equal.
constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr uint32_t D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
constexpr uint32_t D3DPTEXTURECAPS_PROJECTED = 0x00000400;
constexpr uint32_t D3DPTEXTURECAPS_CUBEMAP = 0x00000800;
constexpr uint32_t D3DPTEXTURECAPS_VOLUMEMAP = 0x00002000;
constexpr uint32_t D3DPTEXTURECAPS_MIPMAP = 0x00004000;
constexpr uint32_t D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x00008000;
constexpr uint32_t D3DPTEXTURECAPS_MIPCUBEMAP = 0x00010000;

// D3DCAPS9::TextureOpCaps (one bit per D3DTEXTUREOP, bit n-1 for operation n)
constexpr uint32_t D3DTEXOPCAPS_DISABLE = 0x00000001;
constexpr uint32_t D3DTEXOPCAPS_SELECTARG1 = 0x00000002;
constexpr uint32_t D3DTEXOPCAPS_SELECTARG2 = 0x00000004;
constexpr uint32_t D3DTEXOPCAPS_MODULATE = 0x00000008;
constexpr uint32_t D3DTEXOPCAPS_MODULATE2X = 0x00000010;
constexpr uint32_t D3DTEXOPCAPS_MODULATE4X = 0x00000020;
constexpr uint32_t D3DTEXOPCAPS_ADD = 0x00000040;
constexpr uint32_t D3DTEXOPCAPS_ADDSIGNED = 0x00000080;
constexpr uint32_t D3DTEXOPCAPS_ADDSIGNED2X = 0x00000100;
constexpr uint32_t D3DTEXOPCAPS_SUBTRACT = 0x00000200;
constexpr uint32_t D3DTEXOPCAPS_ADDSMOOTH = 0x00000400;
constexpr uint32_t D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x00000800;
constexpr uint32_t D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x00001000;
constexpr uint32_t D3DTEXOPCAPS_BLENDFACTORALPHA = 0x00002000;
constexpr uint32_t D3DTEXOPCAPS_BLENDTEXTUREALPHAPM = 0x00004000;
constexpr uint32_t D3DTEXOPCAPS_BLENDCURRENTALPHA = 0x00008000;
constexpr uint32_t D3DTEXOPCAPS_PREMODULATE = 0x00010000;
constexpr uint32_t D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR = 0x00020000;
constexpr uint32_t D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA = 0x00040000;
constexpr uint32_t D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR = 0x00080000;
constexpr uint32_t D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA = 0x00100000;
constexpr uint32_t D3DTEXOPCAPS_BUMPENVMAP = 0x00200000;
constexpr uint32_t D3DTEXOPCAPS_BUMPENVMAPLUMINANCE = 0x00400000;
constexpr uint32_t D3DTEXOPCAPS_DOTPRODUCT3 = 0x00800000;
constexpr uint32_t D3DTEXOPCAPS_MULTIPLYADD = 0x01000000;
constexpr uint32_t D3DTEXOPCAPS_LERP = 0x02000000;

// D3DCAPS9::TextureAddressCaps
constexpr uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
// Each filter use has its own byte: minification from bit 8, mip from bit 16, magnification from
// bit 24. Within it, bit n - 1 stands for D3DTEXTUREFILTERTYPE n, so LINEAR (2) is 0x200, 0x20000
// or 0x2000000.
constexpr uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr uint32_t D3DPTFILTERCAPS_MINFANISOTROPIC = 0x00000400;
constexpr uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
constexpr uint32_t D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x04000000;

constexpr uint32_t D3DPTADDRESSCAPS_WRAP = 0x00000001;
constexpr uint32_t D3DPTADDRESSCAPS_MIRROR = 0x00000002;
constexpr uint32_t D3DPTADDRESSCAPS_CLAMP = 0x00000004;
constexpr uint32_t D3DPTADDRESSCAPS_BORDER = 0x00000008;
constexpr uint32_t D3DPTADDRESSCAPS_INDEPENDENTUV = 0x00000010;
// The bits follow D3DTEXTUREADDRESS as 1 << (mode - 1) only up to BORDER. For MIRRORONCE (5) that
// would give 0x10, which is INDEPENDENTUV, so it needs its own case.
constexpr uint32_t D3DPTADDRESSCAPS_MIRRORONCE = 0x00000020;

struct D3DVSHADERCAPS2_0
{
    uint32_t Caps;
    int32_t DynamicFlowControlDepth;
    int32_t NumTemps;
    int32_t StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0
{
    uint32_t Caps;
    int32_t DynamicFlowControlDepth;
    int32_t NumTemps;
    int32_t StaticFlowControlDepth;
    int32_t NumInstructionSlots;
};

// Holds a selection of Direct3D's capability fields, so it must be filled by name and not copied
// from the system structure. The shader versions are tokens, to be compared with D3DVS_VERSION and
// D3DPS_VERSION results, and the Max fields are limits rather than bit masks.
struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    uint32_t AdapterOrdinal;
    uint32_t PresentationIntervals;
    uint32_t PrimitiveMiscCaps;
    uint32_t RasterCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps; // D3DPTFILTERCAPS_*
    uint32_t TextureAddressCaps;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxAnisotropy;
    uint32_t TextureOpCaps;
    uint32_t MaxTextureBlendStages;
    uint32_t MaxSimultaneousTextures;
    uint32_t MaxVertexBlendMatrices;
    uint32_t MaxStreams;
    uint32_t VertexShaderVersion;
    uint32_t MaxVertexShaderConst;
    uint32_t PixelShaderVersion;
    uint32_t NumSimultaneousRTs;
    uint32_t MaxUserClipPlanes;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
};
} // namespace platform
