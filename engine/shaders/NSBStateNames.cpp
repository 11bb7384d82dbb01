/*
 * Turns state and value names into platform-neutral numbers, and those numbers into Direct3D 9
 * ones. A name goes through a Lookup function to an index into one of the name tables, and a
 * render-state value name through kValueLists to a number that depends on its state. The GetD3D
 * functions then translate index and value separately, and the Get...Name functions go back from
 * index to text. All of it works on constant tables, so calls share no changing state and need no
 * order.
 */
#include "engine/shaders/NSBStateNames.h"

#include "engine/shaders/NSBStreamIO.h"
#include "platform/d3d9/D3D9Types.h"

#include <initializer_list>

namespace NSBStateNames
{
namespace
{
// No Direct3D 9 render or texture-stage state has this number, so it can mark a gap in the uiD3D
// column.
constexpr uint32_t kNone = 0xFFFFFFFF;

struct StateName
{
    const char* pcName;
    uint32_t uiD3D; // kNone: no Direct3D 9 form
};

// An entry's position is its state index, and the numbers in kValueLists and the GetD3D functions
// count these positions: ZFUNC is 0, WRAP0 to WRAP7 are 33 to 40, BLENDOPALPHA is 141. Inserting
// or moving an entry would shift later indices and break those numbers as well as saved state
// groups. The fixed array size stops a surplus entry at compile time, but a missing one would
// leave a null name at the end.
const StateName kRenderStates[kRenderStateCount] = {
    {"ZFUNC", platform::D3DRS_ZFUNC},
    {"ALPHAFUNC", platform::D3DRS_ALPHAFUNC},
    {"ALPHABLENDENABLE", platform::D3DRS_ALPHABLENDENABLE},
    {"ALPHATESTENABLE", platform::D3DRS_ALPHATESTENABLE},
    {"ALPHAREF", platform::D3DRS_ALPHAREF},
    {"SRCBLEND", platform::D3DRS_SRCBLEND},
    {"DESTBLEND", platform::D3DRS_DESTBLEND},
    {"ZWRITEENABLE", platform::D3DRS_ZWRITEENABLE},
    {"DITHERENABLE", platform::D3DRS_DITHERENABLE},
    {"SHADEMODE", platform::D3DRS_SHADEMODE},
    {"COLORWRITEENABLE", platform::D3DRS_COLORWRITEENABLE},
    {"STENCILZFAIL", platform::D3DRS_STENCILZFAIL},
    {"STENCILPASS", platform::D3DRS_STENCILPASS},
    {"STENCILFUNC", platform::D3DRS_STENCILFUNC},
    {"STENCILREF", platform::D3DRS_STENCILREF},
    {"STENCILMASK", platform::D3DRS_STENCILMASK},
    {"STENCILWRITEMASK", platform::D3DRS_STENCILWRITEMASK},
    {"BLENDOP", platform::D3DRS_BLENDOP},
    {"BLENDCOLOR", kNone},
    {"SWATHWIDTH", kNone},
    {"POLYGONOFFSETZSLOPESCALE", kNone},
    {"POLYGONOFFSETZOFFSET", kNone},
    {"POINTOFFSETENABLE", kNone},
    {"WIREFRAMEOFFSETENABLE", kNone},
    {"SOLIDOFFSETENABLE", kNone},
    {"DEPTHCLIPCONTROL", kNone},
    {"STIPPLEENABLE", kNone},
    {"FOGENABLE", platform::D3DRS_FOGENABLE},
    {"FOGTABLEMODE", platform::D3DRS_FOGTABLEMODE},
    {"FOGSTART", platform::D3DRS_FOGSTART},
    {"FOGEND", platform::D3DRS_FOGEND},
    {"FOGDENSITY", platform::D3DRS_FOGDENSITY},
    {"RANGEFOGENABLE", platform::D3DRS_RANGEFOGENABLE},
    {"WRAP0", platform::D3DRS_WRAP0},
    {"WRAP1", platform::D3DRS_WRAP1},
    {"WRAP2", platform::D3DRS_WRAP2},
    {"WRAP3", platform::D3DRS_WRAP3},
    {"WRAP4", platform::D3DRS_WRAP4},
    {"WRAP5", platform::D3DRS_WRAP5},
    {"WRAP6", platform::D3DRS_WRAP6},
    {"WRAP7", platform::D3DRS_WRAP7},
    {"LIGHTING", platform::D3DRS_LIGHTING},
    {"SPECULARENABLE", platform::D3DRS_SPECULARENABLE},
    {"LOCALVIEWER", platform::D3DRS_LOCALVIEWER},
    {"COLORVERTEX", platform::D3DRS_COLORVERTEX},
    {"BACKSPECULARMATERIALSOURCE", kNone},
    {"BACKDIFFUSEMATERIALSOURCE", kNone},
    {"BACKAMBIENTMATERIALSOURCE", kNone},
    {"BACKEMISSIVEMATERIALSOURCE", kNone},
    {"SPECULARMATERIALSOURCE", platform::D3DRS_SPECULARMATERIALSOURCE},
    {"DIFFUSEMATERIALSOURCE", platform::D3DRS_DIFFUSEMATERIALSOURCE},
    {"AMBIENTMATERIALSOURCE", platform::D3DRS_AMBIENTMATERIALSOURCE},
    {"EMISSIVEMATERIALSOURCE", platform::D3DRS_EMISSIVEMATERIALSOURCE},
    {"BACKAMBIENT", kNone},
    {"AMBIENT", platform::D3DRS_AMBIENT},
    {"POINTSIZE", platform::D3DRS_POINTSIZE},
    {"POINTSIZE_MIN", platform::D3DRS_POINTSIZE_MIN},
    {"POINTSPRITEENABLE", platform::D3DRS_POINTSPRITEENABLE},
    {"POINTSCALEENABLE", platform::D3DRS_POINTSCALEENABLE},
    {"POINTSCALE_A", platform::D3DRS_POINTSCALE_A},
    {"POINTSCALE_B", platform::D3DRS_POINTSCALE_B},
    {"POINTSCALE_C", platform::D3DRS_POINTSCALE_C},
    {"POINTSIZE_MAX", platform::D3DRS_POINTSIZE_MAX},
    {"PATCHEDGESTYLE", platform::D3DRS_PATCHEDGESTYLE},
    {"PATCHSEGMENTS", kNone},
    {"SWAPFILTER", kNone},
    {"PRESENTATIONINTERVAL", kNone},
    {"VERTEXBLEND", platform::D3DRS_VERTEXBLEND},
    {"FOGCOLOR", platform::D3DRS_FOGCOLOR},
    {"FILLMODE", platform::D3DRS_FILLMODE},
    {"BACKFILLMODE", kNone},
    {"TWOSIDEDLIGHTING", kNone},
    {"NORMALIZENORMALS", platform::D3DRS_NORMALIZENORMALS},
    {"ZENABLE", platform::D3DRS_ZENABLE},
    {"STENCILENABLE", platform::D3DRS_STENCILENABLE},
    {"STENCILFAIL", platform::D3DRS_STENCILFAIL},
    {"FRONTFACE", kNone},
    {"CULLMODE", platform::D3DRS_CULLMODE},
    {"TEXTUREFACTOR", platform::D3DRS_TEXTUREFACTOR},
    {"ZBIAS", kNone},
    {"LOGICOP", kNone},
    {"EDGEANTIALIAS", kNone},
    {"MULTISAMPLEANTIALIAS", platform::D3DRS_MULTISAMPLEANTIALIAS},
    {"MULTISAMPLEMASK", platform::D3DRS_MULTISAMPLEMASK},
    {"MULTISAMPLEMODE", kNone},
    {"MULTISAMPLERENDERTARGETMODE", kNone},
    {"SHADOWFUNC", kNone},
    {"LINEWIDTH", kNone},
    {"SAMPLEALPHA", kNone},
    {"DXT1NOISEENABLE", kNone},
    {"YUVENABLE", kNone},
    {"OCCLUSIONCULLENABLE", kNone},
    {"STENCILCULLENABLE", kNone},
    {"ROPZCMPALWAYSREAD", kNone},
    {"ROPZREAD", kNone},
    {"DONOTCULLUNCOMPRESSED", kNone},
    {"LINEPATTERN", kNone},
    {"LASTPIXEL", platform::D3DRS_LASTPIXEL},
    {"CLIPPING", platform::D3DRS_CLIPPING},
    {"FOGVERTEXMODE", platform::D3DRS_FOGVERTEXMODE},
    {"CLIPPLANEENABLE", platform::D3DRS_CLIPPLANEENABLE},
    {"SOFTWAREVERTEXPROCESSING", kNone},
    {"DEBUGMONITORTOKEN", platform::D3DRS_DEBUGMONITORTOKEN},
    {"INDEXEDVERTEXBLENDENABLE", platform::D3DRS_INDEXEDVERTEXBLENDENABLE},
    {"TWEENFACTOR", platform::D3DRS_TWEENFACTOR},
    {"POSITIONORDER", kNone},
    {"NORMALORDER", kNone},
    {"POSITIONDEGREE", platform::D3DRS_POSITIONDEGREE},
    {"NORMALDEGREE", platform::D3DRS_NORMALDEGREE},
    {"SCISSORTESTENABLE", platform::D3DRS_SCISSORTESTENABLE},
    {"SLOPESCALEDEPTHBIAS", platform::D3DRS_SLOPESCALEDEPTHBIAS},
    {"ANTIALIASEDLINEENABLE", platform::D3DRS_ANTIALIASEDLINEENABLE},
    {"MINTESSELLATIONLEVEL", platform::D3DRS_MINTESSELLATIONLEVEL},
    {"MAXTESSELLATIONLEVEL", platform::D3DRS_MAXTESSELLATIONLEVEL},
    {"ADAPTIVETESS_X", platform::D3DRS_ADAPTIVETESS_X},
    {"ADAPTIVETESS_Y", platform::D3DRS_ADAPTIVETESS_Y},
    {"ADAPTIVETESS_Z", platform::D3DRS_ADAPTIVETESS_Z},
    {"ADAPTIVETESS_W", platform::D3DRS_ADAPTIVETESS_W},
    {"ENABLEADAPTIVETESSELATION", kNone},
    {"TWOSIDEDSTENCILMODE", platform::D3DRS_TWOSIDEDSTENCILMODE},
    {"CCW_STENCILFAIL", platform::D3DRS_CCW_STENCILFAIL},
    {"CCW_STENCILZFAIL", platform::D3DRS_CCW_STENCILZFAIL},
    {"CCW_STENCILPASS", platform::D3DRS_CCW_STENCILPASS},
    {"CCW_STENCILFUNC", platform::D3DRS_CCW_STENCILFUNC},
    {"COLORWRITEENABLE1", platform::D3DRS_COLORWRITEENABLE1},
    {"COLORWRITEENABLE2", platform::D3DRS_COLORWRITEENABLE2},
    {"COLORWRITEENABLE3", platform::D3DRS_COLORWRITEENABLE3},
    {"BLENDFACTOR", platform::D3DRS_BLENDFACTOR},
    {"SRGBWRITEENABLE", platform::D3DRS_SRGBWRITEENABLE},
    {"DEPTHBIAS", platform::D3DRS_DEPTHBIAS},
    {"WRAP8", platform::D3DRS_WRAP8},
    {"WRAP9", platform::D3DRS_WRAP9},
    {"WRAP10", platform::D3DRS_WRAP10},
    {"WRAP11", platform::D3DRS_WRAP11},
    {"WRAP12", platform::D3DRS_WRAP12},
    {"WRAP13", platform::D3DRS_WRAP13},
    {"WRAP14", platform::D3DRS_WRAP14},
    {"WRAP15", platform::D3DRS_WRAP15},
    {"SEPARATEALPHABLENDENABLE", platform::D3DRS_SEPARATEALPHABLENDENABLE},
    {"SRCBLENDALPHA", platform::D3DRS_SRCBLENDALPHA},
    {"DESTBLENDALPHA", platform::D3DRS_DESTBLENDALPHA},
    {"BLENDOPALPHA", platform::D3DRS_BLENDOPALPHA},
    {"PSTEXTUREMODES", kNone},
    {"PSALPHAINPUTS0", kNone},
    {"PSALPHAINPUTS1", kNone},
    {"PSALPHAINPUTS2", kNone},
    {"PSALPHAINPUTS3", kNone},
    {"PSALPHAINPUTS4", kNone},
    {"PSALPHAINPUTS5", kNone},
    {"PSALPHAINPUTS6", kNone},
    {"PSALPHAINPUTS7", kNone},
    {"PSFINALCOMBINERINPUTSABCD", kNone},
    {"PSFINALCOMBINERINPUTSEFG", kNone},
    {"PSCONSTANT0_0", kNone},
    {"PSCONSTANT0_1", kNone},
    {"PSCONSTANT0_2", kNone},
    {"PSCONSTANT0_3", kNone},
    {"PSCONSTANT0_4", kNone},
    {"PSCONSTANT0_5", kNone},
    {"PSCONSTANT0_6", kNone},
    {"PSCONSTANT0_7", kNone},
    {"PSCONSTANT1_0", kNone},
    {"PSCONSTANT1_1", kNone},
    {"PSCONSTANT1_2", kNone},
    {"PSCONSTANT1_3", kNone},
    {"PSCONSTANT1_4", kNone},
    {"PSCONSTANT1_5", kNone},
    {"PSCONSTANT1_6", kNone},
    {"PSCONSTANT1_7", kNone},
    {"PSALPHAOUTPUTS0", kNone},
    {"PSALPHAOUTPUTS1", kNone},
    {"PSALPHAOUTPUTS2", kNone},
    {"PSALPHAOUTPUTS3", kNone},
    {"PSALPHAOUTPUTS4", kNone},
    {"PSALPHAOUTPUTS5", kNone},
    {"PSALPHAOUTPUTS6", kNone},
    {"PSALPHAOUTPUTS7", kNone},
    {"PSRGBINPUTS0", kNone},
    {"PSRGBINPUTS1", kNone},
    {"PSRGBINPUTS2", kNone},
    {"PSRGBINPUTS3", kNone},
    {"PSRGBINPUTS4", kNone},
    {"PSRGBINPUTS5", kNone},
    {"PSRGBINPUTS6", kNone},
    {"PSRGBINPUTS7", kNone},
    {"PSCOMPAREMODE", kNone},
    {"PSFINALCOMBINERCONSTANT0", kNone},
    {"PSFINALCOMBINERCONSTANT1", kNone},
    {"PSRGBOUTPUTS0", kNone},
    {"PSRGBOUTPUTS1", kNone},
    {"PSRGBOUTPUTS2", kNone},
    {"PSRGBOUTPUTS3", kNone},
    {"PSRGBOUTPUTS4", kNone},
    {"PSRGBOUTPUTS5", kNone},
    {"PSRGBOUTPUTS6", kNone},
    {"PSRGBOUTPUTS7", kNone},
    {"PSCOMBINERCOUNT", kNone},
    {"PSDOTMAPPING", kNone},
    {"PSINPUTTEXTURE", kNone},
};

// Positions matter here too, as GetD3DTextureStageValue switches on them: COLOROP is 0, ALPHAOP 4,
// RESULTARG 8, TEXCOORDINDEX 16 and TEXTURETRANSFORMFLAGS 17. CONSTANT, at 9, is refused by both
// the state and the value translation.
const StateName kTextureStageStates[kTextureStageStateCount] = {
    {"COLOROP", platform::D3DTSS_COLOROP},
    {"COLORARG0", platform::D3DTSS_COLORARG0},
    {"COLORARG1", platform::D3DTSS_COLORARG1},
    {"COLORARG2", platform::D3DTSS_COLORARG2},
    {"ALPHAOP", platform::D3DTSS_ALPHAOP},
    {"ALPHAARG0", platform::D3DTSS_ALPHAARG0},
    {"ALPHAARG1", platform::D3DTSS_ALPHAARG1},
    {"ALPHAARG2", platform::D3DTSS_ALPHAARG2},
    {"RESULTARG", platform::D3DTSS_RESULTARG},
    {"CONSTANT", kNone},
    {"BUMPENVMAT00", platform::D3DTSS_BUMPENVMAT00},
    {"BUMPENVMAT01", platform::D3DTSS_BUMPENVMAT01},
    {"BUMPENVMAT10", platform::D3DTSS_BUMPENVMAT10},
    {"BUMPENVMAT11", platform::D3DTSS_BUMPENVMAT11},
    {"BUMPENVLSCALE", platform::D3DTSS_BUMPENVLSCALE},
    {"BUMPENVLOFFSET", platform::D3DTSS_BUMPENVLOFFSET},
    {"TEXCOORDINDEX", platform::D3DTSS_TEXCOORDINDEX},
    {"TEXTURETRANSFORMFLAGS", platform::D3DTSS_TEXTURETRANSFORMFLAGS},
};

// Names alone, with no Direct3D column. The first 13, ADDRESSU to DMAPOFFSET, follow the order of
// D3DSAMPLERSTATETYPE, which begins at 1: index 4, MAGFILTER, is D3DSAMP_MAGFILTER 5.
// GetD3DSamplerStateValue refuses the last four.
const char* const kSamplerStates[kSamplerStateCount] = {
    "ADDRESSU",      "ADDRESSV",     "ADDRESSW",    "BORDERCOLOR",   "MAGFILTER", "MINFILTER",
    "MIPFILTER",     "MIPMAPLODBIAS", "MAXMIPLEVEL", "MAXANISOTROPY", "SRGBTEXTURE",
    "ELEMENTINDEX",  "DMAPOFFSET",   "ALPHAKILL",   "COLORKEYOP",    "COLORSIGN",
    "COLORKEYCOLOR",
};

struct ValueName
{
    const char* pcName;
    uint32_t uiValue;
};

// An initializer_list merely points at its elements. Because this is an aggregate and the table
// below is initialised directly, the element arrays live as long as the table; with a constructor
// taking the lists, they could be gone once it returns.
struct ValueList
{
    std::initializer_list<uint32_t> kStates;
    std::initializer_list<ValueName> kValues;
};

// Each row gives the state indices that share a set of value names, then the names with their
// neutral numbers. A state belongs in one row at most, since the lookup stops at the first row
// that has it. Two names may share a number, as NIAND and AND do with 2 for state 80.
// GetD3DRenderStateValue makes Direct3D numbers of these: ALWAYS is 7 here and 8 there.
const ValueList kValueLists[] = {
    {{0, 1, 13, 86, 123},
     {{"NEVER", 0}, {"LESS", 1}, {"EQUAL", 2}, {"LESSEQUAL", 3}, {"GREATER", 4},
      {"NOTEQUAL", 5}, {"GREATEREQUAL", 6}, {"ALWAYS", 7}}},
    {{5, 6, 139, 140},
     {{"ZERO", 0}, {"ONE", 1}, {"SRCCOLOR", 2}, {"INVSRCCOLOR", 3}, {"SRCALPHA", 4},
      {"INVSRCALPHA", 5}, {"DESTALPHA", 6}, {"INVDESTALPHA", 7}, {"DESTCOLOR", 8},
      {"INVDESTCOLOR", 9}, {"SRCALPHASAT", 10}, {"BOTHSRCALPHA", 11}, {"BOTHINVSRCALPHA", 12},
      {"CONSTANTCOLOR", 13}, {"INVCONSTANTCOLOR", 14}, {"CONSTANTALPHA", 15},
      {"INVCONSTANTALPHA", 16}}},
    {{9}, {{"FLAT", 0}, {"GOURAUD", 1}, {"PHONG", 2}}},
    {{11, 12, 75, 120, 121, 122},
     {{"KEEP", 0}, {"ZERO", 1}, {"REPLACE", 2}, {"INCRSAT", 3}, {"DECRSAT", 4}, {"INVERT", 5},
      {"INCR", 6}, {"DECR", 7}}},
    {{17, 141},
     {{"ADD", 0}, {"SUBTRACT", 1}, {"REVSUBTRACT", 2}, {"MIN", 3}, {"MAX", 4},
      {"ADDSIGNED", 5}, {"REVSUBTRACTSIGNED", 6}}},
    {{19},
     {{"SWATH_8", 0}, {"SWATH_16", 1}, {"SWATH_32", 2}, {"SWATH_64", 3}, {"SWATH_128", 4},
      {"SWATH_OFF", 5}}},
    {{25}, {{"CULLPRIMITIVE", 0}, {"CLAMP", 1}, {"IGNORE_W_SIGN", 2}}},
    {{28, 99}, {{"NONE", 0}, {"EXP", 1}, {"EXP2", 2}, {"LINEAR", 3}}},
    {{33, 34, 35, 36, 37, 38, 39, 40, 130, 131, 132, 133, 134, 135, 136, 137},
     {{"DISABLED", 0}, {"U", 1}, {"V", 2}, {"W", 3}, {"UV", 4}, {"UW", 5}, {"VW", 6},
      {"UVW", 7}}},
    {{45, 46, 47, 48, 49, 50, 51, 52}, {{"MATERIAL", 0}, {"COLOR1", 1}, {"COLOR2", 2}}},
    {{63}, {{"DISCRETE", 0}, {"CONTINUOUS", 1}}},
    {{65},
     {{"NONE", 0}, {"POINT", 1}, {"LINEAR", 2}, {"ANISOTROPIC", 3}, {"QUINCUNX", 4},
      {"GAUSSIANCUBIC", 5}, {"MAX", 6}}},
    {{66},
     {{"INTERVAL_IMMEDIATE", 0}, {"INTERVAL_ONE", 1}, {"INTERVAL_ONE_OR_IMMEDIATE", 2},
      {"INTERVAL_TWO", 3}, {"INTERVAL_TWO_OR_IMMEDIATE", 4}, {"INTERVAL_THREE", 5},
      {"INTERVAL_THREE_OR_IMMEDIATE", 6}, {"INTERVAL_FOUR", 7}}},
    {{67},
     {{"DISABLE", 0}, {"1WEIGHTS", 1}, {"2WEIGHTS", 2}, {"3WEIGHTS", 3},
      {"2WEIGHTS2MATRICES", 4}, {"3WEIGHTS3MATRICES", 5}, {"4WEIGHTS4MATRICES", 6},
      {"TWEENING", 7}, {"0WEIGHTS", 8}}},
    {{69, 70}, {{"POINT", 0}, {"WIREFRAME", 1}, {"SOLID", 2}}},
    {{73}, {{"ZB_FALSE", 0}, {"ZB_TRUE", 1}, {"ZB_USEW", 2}}},
    {{76}, {{"CW", 0}, {"CCW", 1}}},
    {{77}, {{"NONE", 0}, {"CW", 1}, {"CCW", 2}}},
    {{80},
     {{"NONE", 0}, {"CLEAR", 1}, {"NIAND", 2}, {"AND", 2}, {"AND_REVERSE", 3}, {"COPY", 4},
      {"AND_INVERTED", 5}, {"NOOP", 6}, {"XOR", 7}, {"OR", 8}, {"NOR", 9}, {"EQUIV", 10},
      {"INVERT", 11}, {"OR_REVERSE", 12}, {"COPY_INVERTED", 13}, {"OR_INVERTED", 14},
      {"NAND", 15}, {"SET", 16}}},
    {{84, 85}, {{"1X", 0}, {"2X", 1}, {"4X", 2}}},
    {{88}, {{"TOCOVERAGE", 0}, {"TOONE", 1}}},
    {{102}, {{"ENABLE", 0}, {"DISABLE", 1}}},
    {{105, 106}, {{"LINEAR", 0}, {"QUADRATIC", 1}, {"CUBIC", 2}, {"QUINTIC", 3}}},
    {{107}, {{"LINEAR", 1}, {"CUBIC", 3}}},
    {{108}, {{"LINEAR", 1}, {"QUADRATIC", 2}}},
};

bool In(uint32_t uiValue, std::initializer_list<uint32_t> kSet)
{
    for (uint32_t ui : kSet)
        if (ui == uiValue)
            return true;
    return false;
}

// Value + 1 for values up to uiLast.
bool PlusOne(uint32_t uiValue, uint32_t uiLast, uint32_t& ruiOut)
{
    // Serves enumerations that start at 0 here and at 1 in Direct3D. The range check precedes the
    // addition, so nothing wraps, and on failure ruiOut keeps its old content.
    if (uiValue > uiLast)
        return false;
    ruiOut = uiValue + 1;
    return true;
}

bool Same(uint32_t uiValue, uint32_t uiLast, uint32_t& ruiOut)
{
    // For values numbered alike on both sides, where just the range needs a check; ruiOut stays
    // untouched on failure.
    if (uiValue > uiLast)
        return false;
    ruiOut = uiValue;
    return true;
}
} // namespace

uint32_t LookupRenderState(std::string_view kName)
{
    // Refused up front, so the answer does not depend on how EqualsNoCase treats an empty name.
    if (kName.empty())
        return kUnknown;
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        if (NSBStreamIO::EqualsNoCase(kRenderStates[i].pcName, kName))
            return i;
    return kUnknown;
}

bool LookupRenderStateValue(uint32_t uiState, std::string_view kName, uint32_t& ruiValue)
{
    // A failed lookup leaves 0, which is also a real value such as NEVER or ZERO, so callers must
    // go by the return value.
    ruiValue = 0;
    // 141, BLENDOPALPHA, is the highest index in kValueLists; a row for a later state would need
    // this bound raised.
    if (kName.empty() || uiState > 141)
        return false;
    for (const ValueList& kList : kValueLists)
    {
        if (!In(uiState, kList.kStates))
            continue;
        for (const ValueName& kValue : kList.kValues)
        {
            if (NSBStreamIO::EqualsNoCase(kValue.pcName, kName))
            {
                ruiValue = kValue.uiValue;
                return true;
            }
        }
        // No later row holds the same state, so an unmatched name ends the search: ALWAYS for
        // state 5, SRCBLEND, fails here.
        return false;
    }
    return false;
}

uint32_t LookupTextureStageState(std::string_view kName)
{
    for (uint32_t i = 0; i < kTextureStageStateCount && !kName.empty(); ++i)
        if (NSBStreamIO::EqualsNoCase(kTextureStageStates[i].pcName, kName))
            return i;
    return kUnknown;
}

uint32_t LookupSamplerState(std::string_view kName)
{
    for (uint32_t i = 0; i < kSamplerStateCount && !kName.empty(); ++i)
        if (NSBStreamIO::EqualsNoCase(kSamplerStates[i], kName))
            return i;
    return kUnknown;
}

const char* GetRenderStateName(uint32_t uiState)
{
    // The result is a string literal that nobody frees. No entry is called UNKNOWN, so
    // LookupRenderState turns that text back into kUnknown.
    return uiState < kRenderStateCount ? kRenderStates[uiState].pcName : "UNKNOWN";
}

const char* GetTextureStageStateName(uint32_t uiState)
{
    return uiState < kTextureStageStateCount ? kTextureStageStates[uiState].pcName : "UNKNOWN";
}

const char* GetSamplerStateName(uint32_t uiState)
{
    return uiState < kSamplerStateCount ? kSamplerStates[uiState] : "UNKNOWN";
}

bool GetD3DRenderState(uint32_t uiState, uint32_t& ruiD3DState)
{
    // The bound is tested first, as an index past the table must not be used to read it. On
    // failure ruiD3DState is not written.
    if (uiState >= kRenderStateCount || kRenderStates[uiState].uiD3D == kNone)
        return false;
    ruiD3DState = kRenderStates[uiState].uiD3D;
    return true;
}

// Picks a numbering rule by state index and leaves ruiD3DValue unwritten on failure. Success does
// not mean that Direct3D has the state: 86, SHADOWFUNC, is translated here but refused by
// GetD3DRenderState, and an index past the table gets its value copied. A caller that needs a
// usable pair must ask both functions.
bool GetD3DRenderStateValue(uint32_t uiState, uint32_t uiValue, uint32_t& ruiD3DValue)
{
    if (In(uiState, {0, 1, 13, 86, 123}))
        return PlusOne(uiValue, 7, ruiD3DValue); // D3DCMP_NEVER..D3DCMP_ALWAYS
    // The last one accepted, BOTHINVSRCALPHA, goes from 12 to 13. The constant colour and alpha
    // factors, 13 to 16, have names in kValueLists but fail here.
    if (In(uiState, {5, 6, 139, 140}))
        return PlusOne(uiValue, 12, ruiD3DValue); // D3DBLEND_ZERO..D3DBLEND_BOTHINVSRCALPHA
    if (uiState == 9)
        return PlusOne(uiValue, 2, ruiD3DValue);
    if (In(uiState, {11, 12, 75, 120, 121, 122}))
        return PlusOne(uiValue, 7, ruiD3DValue);
    // MAX goes from 4 to 5, the last Direct3D blend operation; the two signed variants, 5 and 6,
    // are refused.
    if (In(uiState, {17, 141}))
        return PlusOne(uiValue, 4, ruiD3DValue);
    // These have named values but no Direct3D state in kRenderStates. Without this test they would
    // fall through to the plain copy at the end and seem to succeed.
    if (In(uiState, {19, 25, 76, 80, 84, 85, 88, 105, 106}))
        return false;
    if (In(uiState, {28, 99}))
        return Same(uiValue, 3, ruiD3DValue);
    if ((uiState >= 33 && uiState <= 40) || (uiState >= 130 && uiState <= 137))
    {
        // Direct3D uses one bit per coordinate, U 1, V 2 and W 4, whereas the neutral list puts
        // the single ones before the pairs. Just two entries differ: W goes from 3 to 4, and UV
        // from 4 to 3, that is 1 | 2.
        static const uint32_t kWrap[8] = {0, 1, 2, 4, 3, 5, 6, 7};
        if (uiValue > 7)
            return false;
        ruiD3DValue = kWrap[uiValue];
        return true;
    }
    if (uiState >= 45 && uiState <= 52)
        return Same(uiValue, 2, ruiD3DValue);
    if (uiState == 63 || uiState == 102)
        return Same(uiValue, 1, ruiD3DValue);
    if (uiState == 65)
        return Same(uiValue, 3, ruiD3DValue);
    if (uiState == 66)
    {
        // Direct3D intervals are single bits, not counts: INTERVAL_THREE, 5, becomes 4 and
        // INTERVAL_FOUR, 7, becomes 8, while immediate is the top bit. The _OR_IMMEDIATE values,
        // 2, 4 and 6, reach the default and fail.
        switch (uiValue)
        {
        case 0:
            ruiD3DValue = 0x80000000;
            return true;
        case 1:
            ruiD3DValue = 1;
            return true;
        case 3:
            ruiD3DValue = 2;
            return true;
        case 5:
            ruiD3DValue = 4;
            return true;
        case 7:
            ruiD3DValue = 8;
            return true;
        default:
            return false;
        }
    }
    if (uiState == 67)
    {
        // DISABLE and the modes of one to three weights keep their numbers; TWEENING and 0WEIGHTS
        // jump to 255 and 256, as in D3DVERTEXBLENDFLAGS. The modes that name a matrix count, 4 to
        // 6, are refused.
        if (uiValue <= 3)
            ruiD3DValue = uiValue;
        else if (uiValue == 7)
            ruiD3DValue = 255;
        else if (uiValue == 8)
            ruiD3DValue = 256;
        else
            return false;
        return true;
    }
    // Fill and cull modes: SOLID goes from 2 to 3, and for state 77 NONE goes from 0 to
    // D3DCULL_NONE, 1.
    if (uiState == 69 || uiState == 70 || uiState == 77)
        return PlusOne(uiValue, 2, ruiD3DValue);
    if (uiState == 73)
        return Same(uiValue, 2, ruiD3DValue);
    if (uiState == 107 || uiState == 108)
    {
        // These are D3DDEGREETYPE numbers already, and 4 is not one of them. The check is wider
        // than the names: 5 passes, though kValueLists has no name for it under these states.
        if (!In(uiValue, {1, 2, 3, 5}))
            return false;
        ruiD3DValue = uiValue;
        return true;
    }
    // States without a rule above take the number as given, be it a switch, a mask, a colour or
    // the bits of a float. ALPHAREF with 128 gives 128, and no range is checked.
    ruiD3DValue = uiValue;
    return true;
}

bool GetD3DTextureStageState(uint32_t uiState, uint32_t& ruiD3DState)
{
    if (uiState >= kTextureStageStateCount || kTextureStageStates[uiState].uiD3D == kNone)
        return false;
    ruiD3DState = kTextureStageStates[uiState].uiD3D;
    return true;
}

bool GetD3DTextureStageValue(uint32_t uiState, uint32_t uiValue, uint32_t& ruiD3DValue)
{
    switch (uiState)
    {
    case 0:
    case 4:
        return PlusOne(uiValue, 25, ruiD3DValue); // D3DTOP_DISABLE..D3DTOP_LERP
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    {
        if (uiValue == kUnknown)
            return false;
        // current, diffuse, select mask, specular, temp, texture, texture factor
        static const uint32_t kSources[7] = {1, 0, 15, 4, 5, 2, 3};
        // The low 28 bits pick the source and the top two modify it. For 0x80000005 the source is
        // 5, texture, which maps to 2, and the top bit adds 0x10, D3DTA_COMPLEMENT, giving 0x12;
        // 0x40000000 adds 0x20, D3DTA_ALPHAREPLICATE. Bits 28 and 29 are ignored.
        const uint32_t uiSource = uiValue & 0x0FFFFFFF;
        if (uiSource > 6)
            return false;
        ruiD3DValue = kSources[uiSource] | ((uiValue & 0x40000000) ? 0x20u : 0u) |
                      ((uiValue & 0x80000000) ? 0x10u : 0u);
        return true;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        ruiD3DValue = uiValue; // float bits
        return true;
    case 16:
    {
        // The top four bits choose how coordinates are generated and the rest is the coordinate
        // set: 0x20000001 gives 0x20000 | 1, camera-space position with set 1. A top part of 5 or
        // more counts as plain pass-through, so this case does not fail.
        static const uint32_t kGeneration[5] = {0, 0x10000, 0x20000, 0x30000, 0x40000};
        const uint32_t uiTop = uiValue >> 28;
        ruiD3DValue = (uiTop < 5 ? kGeneration[uiTop] : 0) | (uiValue & 0x0FFFFFFF);
        return true;
    }
    case 17:
        // Bit 0x100 is D3DTTFF_PROJECTED; with it masked out, the coordinate count must be 0 to 4.
        // 0x103 passes as a projected count of three, 0x105 is refused.
        if ((uiValue & ~0x100u) > 4)
            return false;
        ruiD3DValue = uiValue;
        return true;
    default:
        return false;
    }
}

bool GetD3DSamplerStateValue(uint32_t uiState, uint32_t uiValue, uint32_t& ruiD3DValue)
{
    switch (uiState)
    {
    case 0:
    case 1:
    case 2:
        return PlusOne(uiValue, 4, ruiD3DValue); // D3DTADDRESS_WRAP..D3DTADDRESS_MIRRORONCE
    case 4:
    case 5:
    case 6:
        // Direct3D 9 has no filter types numbered 4 and 5, so the last two neutral values jump to
        // 6 and 7 instead of being copied.
        if (uiValue <= 3)
            ruiD3DValue = uiValue;
        else if (uiValue == 4)
            ruiD3DValue = 6; // D3DTEXF_PYRAMIDALQUAD
        else if (uiValue == 5)
            ruiD3DValue = 7; // D3DTEXF_GAUSSIANQUAD
        else
            return false;
        return true;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        ruiD3DValue = uiValue;
        return true;
    default:
        // Reached for 13 to 16, ALPHAKILL to COLORKEYCOLOR, and for an index past the table.
        return false;
    }
}
} // namespace NSBStateNames
