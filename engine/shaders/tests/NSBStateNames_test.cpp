// The state and value name tables: names to the description's numbers and those numbers to
// Direct3D 9 states and values.
#include "engine/shaders/NSBPackingTypes.h"
#include "engine/shaders/NSBStateNames.h"
#include "platform/d3d9/D3D9Types.h"

#include <gtest/gtest.h>

#include <string>

using namespace NSBStateNames;

// Checks the step from text to numbers. A lookup must match the whole name without regard to case,
// and text that names nothing, the empty string included, must give kUnknown rather than a nearby
// entry.
TEST(NSBStateNames, NamesInAnyCaseGiveTheirNumbers)
{
    const struct
    {
        const char* pcName;
        uint32_t uiIndex;
    } kStates[] = {
        {"ZFUNC", 0},           {"zfunc", 0},          {"ZFUNCX", kUnknown},
        {"PSTEXTUREMODES", 142}, {"DiffuseMaterialSource", 50}, {"PSINPUTTEXTURE", 198},
        {"WRAP15", 137},        {"", kUnknown},        {"CCW_STENCILFUNC", 123},
    };
    for (const auto& k : kStates)
        EXPECT_EQ(LookupRenderState(k.pcName), k.uiIndex) << k.pcName;
    // A name far past the longest known one is simply unknown.
    EXPECT_EQ(LookupRenderState(std::string(300, 'Z')), kUnknown);
    // The valid name at the front must not be enough. With 70 spaces after it the text is neither
    // trimmed nor cut down to a known length before the comparison.
    EXPECT_EQ(LookupRenderState("ZFUNC" + std::string(70, ' ')), kUnknown);

    // Value names belong to a state, so the same text can succeed for one and fail for another:
    // QUADRATIC is 2 under state 108 but unknown under 107. Some values have two spellings, as
    // NIAND and AND both give 2 for state 80.
    const struct
    {
        uint32_t uiState;
        const char* pcName;
        bool bFound;
        uint32_t uiValue;
    } kValues[] = {
        {0, "less", true, 1},        {123, "NEVER", true, 0},   {80, "NIAND", true, 2},
        {80, "and", true, 2},        {5, "CONSTANTCOLOR", true, 13}, {107, "QUADRATIC", false, 0},
        {108, "QUADRATIC", true, 2}, {33, "UV", true, 4},       {2, "TRUE", false, 0},
        {142, "NONE", false, 0},     {77, "ccw", true, 2},      {67, "0WEIGHTS", true, 8},
    };
    for (const auto& k : kValues)
    {
        // Starts at 99, a value no row expects. The rows that are not found expect 0, so a failed
        // lookup has to write 0 and may not leave the caller's variable as it was.
        uint32_t uiValue = 99;
        EXPECT_EQ(LookupRenderStateValue(k.uiState, k.pcName, uiValue), k.bFound)
            << k.uiState << " " << k.pcName;
        EXPECT_EQ(uiValue, k.uiValue) << k.uiState << " " << k.pcName;
    }

    EXPECT_EQ(LookupTextureStageState("texcoordindex"), 16u);
    EXPECT_EQ(LookupSamplerState("MipFilter"), 6u);
    EXPECT_EQ(LookupSamplerState("MIPFILTERS"), kUnknown);
    // The way back from number to name. Index 198 is a known state in the table above, and 199,
    // the next one, must give the text UNKNOWN and not a null pointer.
    EXPECT_STREQ(GetRenderStateName(57), "POINTSPRITEENABLE");
    EXPECT_STREQ(GetRenderStateName(199), "UNKNOWN");
}

// Checks the second step, from the description's own numbers to Direct3D 9. Both conversions
// return false when there is no counterpart, and callers must test that before using the output.
TEST(NSBStateNames, RenderStatesAndValuesReachDirect3D)
{
    const struct
    {
        uint32_t uiState;
        bool bMapped;
        uint32_t uiD3D;
    } kStates[] = {
        {0, true, platform::D3DRS_ZFUNC},
        {50, true, platform::D3DRS_DIFFUSEMATERIALSOURCE},
        {98, true, platform::D3DRS_CLIPPING},
        {102, true, platform::D3DRS_DEBUGMONITORTOKEN},
        {141, true, platform::D3DRS_BLENDOPALPHA},
        {18, false, 0},
        {79, false, 0},
        {101, false, 0},
        {118, false, 0}, // no form here, although Direct3D 9 has one
        {142, false, 0},
        {0x7FFFFFFF, false, 0},
    };
    for (const auto& k : kStates)
    {
        uint32_t uiD3D = 0;
        EXPECT_EQ(GetD3DRenderState(k.uiState, uiD3D), k.bMapped) << k.uiState;
        // The output is compared for mapped rows only. What an unmapped state leaves in it is not
        // part of the contract tested here.
        if (k.bMapped)
        {
            EXPECT_EQ(uiD3D, k.uiD3D) << k.uiState;
        }
    }

    // The value mapping depends on the state and is no fixed offset. LESS is 1 here and 2 in
    // Direct3D, but W and UV change places (3 becomes 4, 4 becomes 3), state 107 keeps 5 as 5, and
    // state 66 turns 0 into 0x80000000. A number may also be a valid name and still have no
    // Direct3D form, such as CONSTANTCOLOR.
    const struct
    {
        uint32_t uiState, uiValue;
        bool bMapped;
        uint32_t uiD3D;
    } kValues[] = {
        {0, 1, true, 2},           // LESS -> D3DCMP_LESS
        {123, 0, true, 1},         // NEVER -> D3DCMP_NEVER
        {0, 8, false, 0},
        {5, 13, false, 0},         // CONSTANTCOLOR has no Direct3D 9 form
        {5, 12, true, 13},
        {17, 5, false, 0},         // ADDSIGNED
        {17, 4, true, 5},
        {33, 3, true, 4},          // W
        {33, 4, true, 3},          // UV
        {25, 0, false, 0},
        {66, 0, true, 0x80000000}, // INTERVAL_IMMEDIATE
        {66, 7, true, 8},
        {66, 2, false, 0},
        {67, 7, true, 255},
        {67, 5, false, 0},
        {77, 2, true, 3},          // CCW
        {107, 5, true, 5},
        {107, 4, false, 0},
        {28, 3, true, 3},
        {4, 0x80, true, 0x80},     // ALPHAREF: the number itself
    };
    for (const auto& k : kValues)
    {
        uint32_t uiD3D = 0;
        EXPECT_EQ(GetD3DRenderStateValue(k.uiState, k.uiValue, uiD3D), k.bMapped)
            << k.uiState << " " << k.uiValue;
        if (k.bMapped)
        {
            EXPECT_EQ(uiD3D, k.uiD3D) << k.uiState << " " << k.uiValue;
        }
    }
}

TEST(NSBStateNames, StageAndSamplerValuesReachDirect3D)
{
    uint32_t uiD3D = 0;
    EXPECT_TRUE(GetD3DTextureStageState(1, uiD3D));
    EXPECT_EQ(uiD3D, uint32_t(platform::D3DTSS_COLORARG0));
    // uiD3D still holds the result of the successful call, so just the return value is checked for
    // these two.
    EXPECT_FALSE(GetD3DTextureStageState(9, uiD3D));
    EXPECT_FALSE(GetD3DTextureStageState(18, uiD3D));

    // Texture arguments carry modifiers in their top bits. 0x80000005 is texture (Direct3D 2) with
    // the complement bit, giving 0x02 | 0x10 = 0x12; 0x40000001 is diffuse (0) with alpha
    // replicate, giving 0x20. For state 16 the top digit selects the coordinate source and the low
    // part is the index: 0x30000001 becomes 0x30001, while 0x90000002 keeps just the index 2.
    // State 12 passes its bits through unchanged.
    const struct
    {
        uint32_t uiState, uiValue;
        bool bMapped;
        uint32_t uiD3D;
    } kStage[] = {
        {0, 3, true, 4},             // MODULATE
        {4, 26, false, 0},
        {2, 0x80000005, true, 0x12}, // complemented texture
        {2, 0x40000001, true, 0x20}, // diffuse alpha replicated
        {2, 0, true, 1},             // current
        {3, 0x7FFFFFFF, false, 0},
        {3, 7, false, 0},
        {16, 0x30000001, true, 0x30001},
        {16, 0x90000002, true, 2},
        {17, 0x103, true, 0x103},
        {17, 5, false, 0},
        {9, 0, false, 0},
        {12, 0x3F800000, true, 0x3F800000},
    };
    for (const auto& k : kStage)
    {
        uint32_t uiOut = 0;
        EXPECT_EQ(GetD3DTextureStageValue(k.uiState, k.uiValue, uiOut), k.bMapped)
            << k.uiState << " " << k.uiValue;
        if (k.bMapped)
        {
            EXPECT_EQ(uiOut, k.uiD3D) << k.uiState << " " << k.uiValue;
        }
    }

    // Sampler values follow their state as well: 4 becomes 5 for state 2 and 6 for state 4, state
    // 5 keeps 2, and the colour in state 3 passes through whole. States 13 and 17 fail even with
    // value 0.
    const struct
    {
        uint32_t uiState, uiValue;
        bool bMapped;
        uint32_t uiD3D;
    } kSampler[] = {
        {0, 0, true, 1}, {2, 4, true, 5}, {1, 5, false, 0}, {5, 2, true, 2}, {4, 4, true, 6},
        {6, 5, true, 7}, {6, 6, false, 0}, {3, 0xFF00FF00, true, 0xFF00FF00}, {13, 0, false, 0},
        {17, 0, false, 0},
    };
    for (const auto& k : kSampler)
    {
        uint32_t uiOut = 0;
        EXPECT_EQ(GetD3DSamplerStateValue(k.uiState, k.uiValue, uiOut), k.bMapped)
            << k.uiState << " " << k.uiValue;
        if (k.bMapped)
        {
            EXPECT_EQ(uiOut, k.uiD3D) << k.uiState << " " << k.uiValue;
        }
    }
}

TEST(NSBStateNames, PackingTypesAndInputs)
{
    // The packing type numbers have gaps. 6 lies between mapped types and has no declaration type,
    // and 27 follows the mapped 26; both give 0xFFFFFFFF, which callers must not put in a vertex
    // declaration.
    EXPECT_EQ(NSBPackingTypes::GetD3DDeclType(2), uint32_t(platform::D3DDECLTYPE_FLOAT3));
    EXPECT_EQ(NSBPackingTypes::GetD3DDeclType(13), uint32_t(platform::D3DDECLTYPE_SHORT4N));
    EXPECT_EQ(NSBPackingTypes::GetD3DDeclType(26), uint32_t(platform::D3DDECLTYPE_FLOAT16_4));
    EXPECT_EQ(NSBPackingTypes::GetD3DDeclType(6), 0xFFFFFFFFu);
    EXPECT_EQ(NSBPackingTypes::GetD3DDeclType(27), 0xFFFFFFFFu);
    EXPECT_STREQ(NSBPackingTypes::GetPackingDataTypeName(19), "Float2H");
    EXPECT_STREQ(NSBPackingTypes::GetPackingDataTypeName(20), "UNKNOWN");
    EXPECT_STREQ(NSBPackingTypes::GetPackingInputName(12), "NiTexCoord7");
    // An input with the top bit set is named as extra data, where small numbers name the fixed
    // inputs; 15 is neither.
    EXPECT_STREQ(NSBPackingTypes::GetPackingInputName(0x80000003), "ExtraData");
    EXPECT_STREQ(NSBPackingTypes::GetPackingInputName(15), "UNKNOWN");
}
