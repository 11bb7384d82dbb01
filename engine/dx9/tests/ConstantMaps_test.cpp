// Shader constant maps: key resolution, the five entry kinds, engine values, operators, result
// codes and the "__VAV_SCMData" record, against a program that records what it is given.
#include "engine/dx9/NiD3DPixelConstantMap.h"
#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShader.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "engine/shaders/NiSCMExtraData.h"
#include "platform/d3dx9/D3DXMath.h"

#include "BufferTestSupport.h"
#include "DX9TestSupport.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace platform;
using dx9test::DX9Test;
// Checks how constant maps turn named entries into shader values, without depending on what a
// device would do with them. The fixture creates a renderer, one vertex and one pixel map, and
// programs whose virtual setter stores a copy of each value received. A test adds entries,
// prepares the shape, property state or renderer matrices they read from, runs the map through
// SetVertex or SetPixel, and looks up the recorded calls by key. Each run clears the earlier
// recording, so what is found belongs to the latest run. A return of 0 means that no entry failed.
typedef NiD3DShaderConstantMapEntry Entry;
// Used here for the result codes; the texture maps further down are a different type and are
// written with their class name in front.
typedef NiD3DShaderConstantMap Map;

namespace
{
// One value as the program received it, widened to 16 floats so that scalars, vectors and matrices
// can be compared the same way.
struct Call
{
    std::string m_kKey;
    std::vector<float> m_kValue; // 16 floats
    // The count exactly as passed by the map, which can differ from the register count kept in the
    // entry: "World_3" passes 0 while its entry holds 3.
    uint32_t m_uiCount;
};

// Keeps every value it is handed (the map's values live only during the call).
template <class Base> class Recorder : public Base
{
public:
    // The base gets no renderer, which is enough because the overridden setter records the value
    // instead of sending it to a device.
    Recorder() : Base(nullptr) {}
    // Shared body of both setters. It prefers the value passed in and falls back to the entry's
    // own data source; with neither, the call is still recorded, with 16 zeros.
    bool Record(Entry* pkEntry, const void* pvData, uint32_t uiCount)
    {
        // Refuses before recording, so a refused entry leaves no trace in the call list.
        if (m_bRefuse)
            return false;
        // A null key is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        Call kCall{pkEntry->GetKey() ? pkEntry->GetKey() : "", std::vector<float>(16, 0.0f),
                   uiCount};
        // Matrices are read as 64 bytes and everything else as 16, so the map has to supply four
        // full floats even for a scalar. Reading 64 bytes for a vector could run past its storage.
        if (pvData)
            std::memcpy(kCall.m_kValue.data(), pvData,
                        pkEntry->IsMatrix3() || pkEntry->IsMatrix4() ? 64 : 16);
        else if (pkEntry->GetDataSource())
            std::memcpy(kCall.m_kValue.data(), pkEntry->GetDataSource(),
                        std::min<uint32_t>(64, pkEntry->GetDataSize()));
        // The fallback copy above is capped at 64 bytes, the size of the 16-float buffer, whatever
        // size the entry declares.
        m_kCalls.push_back(kCall);
        return true;
    }
    // Returns the first call with exactly this key, case included, or null if the entry was never
    // set. The pointer refers into the call list, so it must not be kept across another SetVertex
    // or SetPixel, which clears that list.
    const Call* Find(const std::string& kKey) const
    {
        for (const Call& k : m_kCalls)
            if (k.m_kKey == kKey)
                return &k;
        return nullptr;
    }
    std::vector<Call> m_kCalls;
    // While true, the program answers false to each value, which the map has to treat as a failed
    // entry.
    bool m_bRefuse = false;
};

// Hooks the virtual setter that a vertex map calls, so the map's normal path ends in Record.
class VertexRecorder : public Recorder<NiD3DVertexShader>
{
public:
    bool SetVertexShaderConstant(Entry* pkEntry, const void* pvData, uint32_t uiCount) override
    {
        return Record(pkEntry, pvData, uiCount);
    }
};

class PixelRecorder : public Recorder<NiD3DPixelShader>
{
public:
    bool SetPixelShaderConstant(Entry* pkEntry, const void* pvData, uint32_t uiCount) override
    {
        return Record(pkEntry, pvData, uiCount);
    }
};

// The twelve floats after the vector are zero, as in a recorded call, where only the first 16
// bytes of a vector are filled.
std::vector<float> V4(float a, float b, float c, float d)
{
    std::vector<float> k(16, 0.0f);
    k[0] = a, k[1] = b, k[2] = c, k[3] = d;
    return k;
}

// Copies the matrix in memory order, row by row: element m[r][c] ends up at index r * 4 + c.
std::vector<float> FromMatrix(const D3DMATRIX& k)
{
    std::vector<float> kOut(16);
    std::memcpy(kOut.data(), &k, 64);
    return kOut;
}

// A size mismatch returns from this helper before the loop could index past the shorter vector,
// but the calling test carries on. The tolerance is absolute, 0.0001 for each float.
void ExpectNear(const std::vector<float>& kGot, const std::vector<float>& kWant, const char* pc)
{
    ASSERT_EQ(kGot.size(), kWant.size()) << pc;
    for (size_t i = 0; i < kGot.size(); ++i)
        EXPECT_NEAR(kGot[i], kWant[i], 1e-4f) << pc << " [" << i << "]";
}

// Holds what a run of a map needs. The members are smart pointers that TearDown clears by hand,
// because the fixture's own destructor would run only after the base has been torn down.
class ConstantMaps : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        // The maps below are built with the renderer, so a failed creation has to leave SetUp
        // here.
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        vertexMap = new NiD3DVertexConstantMap(renderer);
        pixelMap = new NiD3DPixelConstantMap(renderer);
        vertexProgram = new VertexRecorder;
        pixelProgram = new PixelRecorder;
        shape = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));
        state = new RenderPropertyState;
    }
    // Releases everything created in SetUp before the base class tears down, since the maps were
    // built on its renderer.
    void TearDown() override
    {
        vertexMap = nullptr;
        pixelMap = nullptr;
        vertexProgram = nullptr;
        pixelProgram = nullptr;
        shape = nullptr;
        state = nullptr;
        DX9Test::TearDown();
    }
    // Runs the vertex map over the fixture's shape and state, with no skin instance and no
    // partition. Clearing the calls first is what lets a test assert that an entry was not set
    // this time.
    uint32_t SetVertex(uint32_t uiPass = 0, bool bGlobal = false)
    {
        vertexProgram->m_kCalls.clear();
        return vertexMap->SetShaderConstants(vertexProgram, shape, nullptr, nullptr, nullptr, state,
                                             nullptr, world, bound, uiPass, bGlobal);
    }
    uint32_t SetPixel(uint32_t uiPass = 0, bool bGlobal = false)
    {
        pixelProgram->m_kCalls.clear();
        return pixelMap->SetShaderConstants(pixelProgram, shape, nullptr, nullptr, nullptr, state,
                                            nullptr, world, bound, uiPass, bGlobal);
    }
    // Adds an entry whose value the engine supplies, so there is no data, size or stride. The
    // extra value matters for bone palettes, where the upper 16 bits carry the bone count.
    uint32_t AddDefined(NiD3DShaderConstantMap* pkMap, const char* pcKey, uint32_t uiRegister,
                        uint32_t uiExtra = 0)
    {
        return pkMap->AddEntry(pcKey, Entry::SCME_MAP_DEFINED, uiExtra, uiRegister, 0, nullptr, 0,
                               0, nullptr, false);
    }
    // Attaches the time under the name that the time entries look up on the geometry; without it
    // they fail.
    void SetTime(float fTime)
    {
        auto* pkTime = new NiFloatExtraData(fTime);
        pkTime->SetName("VAV_UpdateTime");
        shape->AddExtraData(pkTime);
    }

    NiPointer<NiD3DVertexConstantMap> vertexMap;
    NiPointer<NiD3DPixelConstantMap> pixelMap;
    NiPointer<VertexRecorder> vertexProgram;
    NiPointer<PixelRecorder> pixelProgram;
    NiPointer<NiTriShape> shape;
    NiPointer<RenderPropertyState> state;
    SpatialTransform world;
    BoundingSphere bound;
};
} // namespace

TEST_F(ConstantMaps, EngineValueKeysResolveToIdTypeAndCount)
{
    // Each row gives a key and what it must resolve to. The first two share id 11: case is
    // ignored, the longer spelling means the same value, and the "_3" ending only changes the type
    // to a three-register matrix.
    const struct
    {
        const char* pcKey;
        uint32_t uiExtra;
        // When this is not 0 the key must be rejected, and the remaining columns are not looked
        // at.
        uint32_t uiResult;
        uint32_t uiId;
        uint32_t uiType;
        // For bone palettes this is bones times registers per bone: 20 at 3 each give 60, and 5 at
        // 4 each give 20.
        uint32_t uiCount;
    } kCases[] = {
        {"WorldViewProj_3", 0, 0, 11, Entry::ATTRIB_TYPE_MATRIX3, 3},
        {"worldviewprojection", 0, 0, 11, Entry::ATTRIB_TYPE_MATRIX4, 4},
        {"InvViewProjTranspose", 0, 0, 22, Entry::ATTRIB_TYPE_MATRIX4, 4},
        {"sin_time", 0, 0, 83, Entry::ATTRIB_TYPE_POINT4, 0},
        {"BoneMatrix3", 20u << 16, 0, 33, Entry::ATTRIB_TYPE_MATRIX3, 60},
        {"SkinBoneMatrix4", 5u << 16, 0, 36, Entry::ATTRIB_TYPE_MATRIX4, 20},
        {"SkinWorldViewProj", 0, 0, 29, Entry::ATTRIB_TYPE_MATRIX4, 4},
        {"TexTransformGlow_3", 0, 0, 53, Entry::ATTRIB_TYPE_MATRIX3, 3},
        {"Emissive", 0, Map::NISHADERERR_INVALIDMAPPING, 0, 0, 0},
        {"Invalid", 0, Map::NISHADERERR_INVALIDMAPPING, 0, 0, 0},
        {"NoSuchValue", 0, Map::NISHADERERR_INVALIDMAPPING, 0, 0, 0},
    };
    for (const auto& k : kCases)
    {
        // All rows ask for register 4; the map accepts overlapping registers.
        EXPECT_EQ(AddDefined(vertexMap, k.pcKey, 4, k.uiExtra), k.uiResult) << k.pcKey;
        Entry* pkEntry = vertexMap->GetEntry(k.pcKey);
        if (k.uiResult)
        {
            // A rejected key must leave no entry behind.
            EXPECT_EQ(pkEntry, nullptr) << k.pcKey;
            continue;
        }
        ASSERT_NE(pkEntry, nullptr) << k.pcKey;
        EXPECT_EQ(pkEntry->GetInternal(), k.uiId) << k.pcKey;
        EXPECT_EQ(uint32_t(pkEntry->GetAttributeType()), k.uiType) << k.pcKey;
        EXPECT_EQ(pkEntry->GetRegisterCount(), k.uiCount) << k.pcKey;
    }
    // "Emissive" belongs to the pixel table; the pixel map compares keys whole.
    EXPECT_EQ(AddDefined(pixelMap, "Emissive", 0), 0u);
    // The vertex map takes the "_3" ending, but here "time_3" matches no whole key and is refused.
    EXPECT_EQ(AddDefined(pixelMap, "time_3", 1), Map::NISHADERERR_INVALIDMAPPING);
    // Comparing whole keys still ignores case, so this collides with "Emissive" added above.
    EXPECT_EQ(AddDefined(pixelMap, "EMISSIVE", 2), Map::NISHADERERR_DUPLICATEENTRYKEY);
    EXPECT_EQ(NiD3DVertexConstantMap::GetPredefinedAttributeType("View_3"),
              uint32_t(Entry::ATTRIB_TYPE_MATRIX3));
    EXPECT_EQ(NiD3DVertexConstantMap::GetPredefinedAttributeType("Nothing"), 0u);
    // The mapping kind in these top bits is none that the map supports, so the entry is refused
    // whatever its key.
    EXPECT_EQ(vertexMap->AddEntry("odd", 0x70000000, 0, 0, 0, nullptr, 0, 0, nullptr, false),
              Map::NISHADERERR_INVALIDMAPPING);
}

TEST_F(ConstantMaps, ConstantsAreExpandedByTheirElementCount)
{
    // Shared by all the cases; the size passed with each entry decides how many of these floats
    // count.
    const float afData[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct
    {
        const char* pcKey;
        uint32_t uiSize;
        uint32_t uiStride;
        uint32_t uiType;
        // A single float fills all four components, a pair is repeated, and three floats get 1 as
        // the fourth. Nine floats become three rows padded with 0 and a last row of zeros.
        std::vector<float> kWant;
    } kCases[] = {
        {"one", 4, 4, 0, V4(1, 1, 1, 1)},
        {"two", 8, 4, Entry::ATTRIB_TYPE_POINT2, V4(1, 2, 1, 2)},
        {"three", 12, 4, Entry::ATTRIB_TYPE_POINT3, V4(1, 2, 3, 1)},
        {"four", 16, 4, Entry::ATTRIB_TYPE_POINT4, V4(1, 2, 3, 4)},
        {"nine",
         36,
         4,
         Entry::ATTRIB_TYPE_MATRIX3,
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0}},
        {"sixteen",
         64,
         4,
         Entry::ATTRIB_TYPE_MATRIX4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    // No type is given, so the map has to work it out from size divided by stride: 36 / 4 is 9
    // elements, a 3x3 matrix. Registers step by 4 so that the matrices have room.
    for (uint32_t i = 0; i < std::size(kCases); ++i)
        ASSERT_EQ(vertexMap->AddEntry(kCases[i].pcKey, Entry::SCME_MAP_CONSTANT, 0, i * 4, 0,
                                      nullptr, kCases[i].uiSize, kCases[i].uiStride, afData, true),
                  0u);
    // Five elements have no expansion: that entry fails, the others are still set.
    ASSERT_EQ(vertexMap->AddEntry("five", Entry::SCME_MAP_CONSTANT, 0, 40, 0, nullptr, 20, 4,
                                  afData, true),
              0u);
    // The 1 comes from "five" alone: 20 / 4 is 5 elements, which is accepted when added and fails
    // only when the value is set.
    EXPECT_EQ(SetVertex(), 1u);
    for (const auto& k : kCases)
    {
        // The deduced type is stored in the entry itself; for the single float it stays 0.
        EXPECT_EQ(uint32_t(vertexMap->GetEntry(k.pcKey)->GetAttributeType()), k.uiType) << k.pcKey;
        const Call* pkCall = vertexProgram->Find(k.pcKey);
        ASSERT_NE(pkCall, nullptr) << k.pcKey;
        ExpectNear(pkCall->m_kValue, k.kWant, k.pcKey);
    }
    EXPECT_EQ(vertexProgram->Find("five"), nullptr);
}

TEST_F(ConstantMaps, AFailingEntryNeverStopsTheOthers)
{
    // No "VAV_UpdateTime" yet: the time entry is not found, the material entry still goes.
    auto* pkMaterial = new NiMaterialProperty;
    pkMaterial->SetDiffuseColor(NiColor(0.5f, 0.25f, 1.0f));
    // The diffuse constant takes its fourth component from the material's alpha, hence the 0.75
    // expected below.
    pkMaterial->SetAlpha(0.75f);
    pkMaterial->SetShininess(8.0f);
    state->SetProperty(pkMaterial);
    ASSERT_EQ(AddDefined(vertexMap, "time", 0), 0u);
    ASSERT_EQ(AddDefined(vertexMap, "MaterialDiffuse", 1), 0u);
    ASSERT_EQ(AddDefined(vertexMap, "SpecularPower", 2), 0u);
    // No register and no variable name: skipped silently.
    ASSERT_EQ(vertexMap->AddEntry("skipped", Entry::SCME_MAP_CONSTANT, 0, Entry::SCME_NO_REGISTER,
                                  0, nullptr, 4, 4, &pkMaterial, true),
              0u);
    // Only the time entry fails. The two material entries added after it are set all the same, and
    // the entry with neither register nor variable name does not count as a failure.
    EXPECT_EQ(SetVertex(), 1u);
    EXPECT_EQ(vertexProgram->Find("time"), nullptr);
    ASSERT_NE(vertexProgram->Find("MaterialDiffuse"), nullptr);
    ExpectNear(vertexProgram->Find("MaterialDiffuse")->m_kValue, V4(0.5f, 0.25f, 1.0f, 0.75f),
               "diffuse");
    // The shininess is a single number and is spread over all four components.
    ExpectNear(vertexProgram->Find("SpecularPower")->m_kValue, V4(8, 8, 8, 8), "power");
    EXPECT_EQ(vertexProgram->Find("skipped"), nullptr);

    // Adding the extra data is enough; the existing time entry finds it on the next run without
    // being added again.
    SetTime(0.5f);
    ASSERT_EQ(AddDefined(vertexMap, "time_sin_cos_tan", 3), 0u);
    EXPECT_EQ(SetVertex(), 0u);
    ExpectNear(vertexProgram->Find("time")->m_kValue, V4(0.5f, 0.5f, 0.5f, 0.5f), "time");
    // One register packs the time, its sine, its cosine and its tangent, in that order.
    ExpectNear(vertexProgram->Find("time_sin_cos_tan")->m_kValue,
               V4(0.5f, std::sin(0.5f), std::cos(0.5f), std::tan(0.5f)), "all");

    // A program that refuses gives a failure for each entry it refused.
    vertexProgram->m_bRefuse = true;
    EXPECT_EQ(SetVertex(), 1u);

    // The pixel map: Taylor table as data, time and materials.
    ASSERT_EQ(AddDefined(pixelMap, "TaylorSin", 0), 0u);
    ASSERT_EQ(AddDefined(pixelMap, "cos_time", 1), 0u);
    ASSERT_EQ(AddDefined(pixelMap, "Diffuse", 2), 0u);
    // The pixel map reads the same shape and state, so the time and the material set up above
    // serve both maps.
    EXPECT_EQ(SetPixel(), 0u);
    EXPECT_FLOAT_EQ(pixelProgram->Find("TaylorSin")->m_kValue[1], -0.16161616f);
    ExpectNear(pixelProgram->Find("cos_time")->m_kValue,
               V4(std::cos(0.5f), std::cos(0.5f), std::cos(0.5f), std::cos(0.5f)), "cos");
}

TEST_F(ConstantMaps, RemovedSlotsAreFilledAgainSoOperatorIndicesStay)
{
    const float afA[4] = {1, 2, 3, 4};
    ASSERT_EQ(
        vertexMap->AddEntry("a", Entry::SCME_MAP_CONSTANT, 0, 0, 0, nullptr, 16, 4, afA, true), 0u);
    ASSERT_EQ(
        vertexMap->AddEntry("b", Entry::SCME_MAP_CONSTANT, 0, 1, 0, nullptr, 16, 4, afA, true), 0u);
    ASSERT_EQ(
        vertexMap->AddEntry("c", Entry::SCME_MAP_CONSTANT, 0, 2, 0, nullptr, 16, 4, afA, true), 0u);
    // Removal ignores case too: "B" removes the entry added as "b".
    EXPECT_EQ(vertexMap->RemoveEntry("B"), 0u);
    EXPECT_EQ(vertexMap->GetEntryAtIndex(1), nullptr);
    // Entries behind the gap keep their slots. Operators name their operands by slot number, so
    // closing the gap would make them point at the wrong entry.
    EXPECT_EQ(vertexMap->GetEntryIndex("c"), 2u);
    ASSERT_EQ(
        vertexMap->AddEntry("d", Entry::SCME_MAP_CONSTANT, 0, 3, 0, nullptr, 16, 4, afA, true), 0u);
    // The new entry reuses the free slot 1 instead of being appended as slot 3.
    EXPECT_EQ(vertexMap->GetEntryIndex("d"), 1u);
    EXPECT_EQ(vertexMap->RemoveEntry("b"), Map::NISHADERERR_ENTRYNOTFOUND);
    // All bits set means not found, because 0 is a valid slot.
    EXPECT_EQ(vertexMap->GetEntryIndex("none"), 0xFFFFFFFFu);
}

TEST_F(ConstantMaps, OperatorsCombineTwoEntriesByTheirTypes)
{
    // The operands are added first and in this order, as the operators below refer to them by
    // slots 0 to 3.
    const float afScalar[1] = {2.0f};
    const float afVector[4] = {1, 2, 3, 4};
    const float afOther[4] = {4, 3, 2, 1};
    D3DMATRIX kScale;
    D3DXMatrixIdentity(&kScale);
    // Gives a diagonal of 2, 4, 8 and 1, so a product shows which row scaled which component.
    kScale.m[0][0] = 2.0f, kScale.m[1][1] = 4.0f, kScale.m[2][2] = 8.0f;
    ASSERT_EQ(vertexMap->AddEntry("s", Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_FLOAT, 0, 0, 0,
                                  nullptr, 4, 4, afScalar, true),
              0u); // slot 0
    ASSERT_EQ(
        vertexMap->AddEntry("v", Entry::SCME_MAP_CONSTANT, 0, 1, 0, nullptr, 16, 4, afVector, true),
        0u); // slot 1
    ASSERT_EQ(
        vertexMap->AddEntry("w", Entry::SCME_MAP_CONSTANT, 0, 2, 0, nullptr, 16, 4, afOther, true),
        0u); // slot 2
    ASSERT_EQ(
        vertexMap->AddEntry("m", Entry::SCME_MAP_CONSTANT, 0, 3, 0, nullptr, 64, 4, &kScale, true),
        0u); // slot 3
    auto Op = [](uint32_t a, uint32_t b, uint32_t op, uint32_t bits = 0)
    { return a | (b << 12) | bits | (op << 28); };
    D3DMATRIX kInverse;
    D3DXMatrixInverse(&kInverse, nullptr, &kScale);
    // With operation 1 as multiply, 2 as divide, 3 as add and 4 as subtract, the case "v*s" packs
    // to 0x10000001. Bit 24 asks for the inverse of the result, so "inv(m*s)" packs to 0x11000003.
    const struct
    {
        const char* pcKey;
        uint32_t uiExtra;
        uint32_t uiType;
        bool bFails;
        // Vectors combine component by component. In "v*m" the vector is a row on the left: (1*2,
        // 2*4, 3*8, 4*1) is (2, 8, 24, 4).
        std::vector<float> kWant;
    } kCases[] = {
        {"v*s", Op(1, 0, 1), Entry::ATTRIB_TYPE_POINT4, false, V4(2, 4, 6, 8)},
        {"v*w", Op(1, 2, 1), Entry::ATTRIB_TYPE_POINT4, false, V4(4, 6, 6, 4)},
        {"v*m", Op(1, 3, 1), Entry::ATTRIB_TYPE_POINT4, false, V4(2, 8, 24, 4)},
        {"v/s", Op(1, 0, 2), Entry::ATTRIB_TYPE_POINT4, false, V4(0.5f, 1, 1.5f, 2)},
        {"s+v", Op(0, 1, 3), Entry::ATTRIB_TYPE_POINT4, false, V4(3, 4, 5, 6)},
        {"v-w", Op(1, 2, 4), Entry::ATTRIB_TYPE_POINT4, false, V4(-3, -1, 1, 3)},
        {"inv(m*s)", Op(3, 0, 1, 1u << 24), Entry::ATTRIB_TYPE_MATRIX4, false,
         FromMatrix(
             [&]
             {
                 // A scalar multiplies all sixteen elements, the last diagonal one included, so
                 // the diagonal becomes 4, 8, 16, 2 and its inverse 0.25, 0.125, 0.0625, 0.5.
                 D3DMATRIX k = kScale;
                 for (int r = 0; r < 4; ++r)
                     for (int c = 0; c < 4; ++c)
                         k.m[r][c] *= 2.0f;
                 D3DMATRIX kOut;
                 D3DXMatrixInverse(&kOut, nullptr, &k);
                 return kOut;
             }())},
        {"s*v", Op(0, 1, 1), Entry::ATTRIB_TYPE_POINT4, true, {}},
        {"missing", Op(1, 99, 3), Entry::ATTRIB_TYPE_POINT4, true, {}},
    };
    // Starts beyond the operands, whose last one, the matrix, covers registers 3 to 6.
    uint32_t uiRegister = 10;
    for (const auto& k : kCases)
        ASSERT_EQ(vertexMap->AddEntry(k.pcKey, Entry::SCME_MAP_OPERATOR | k.uiType, k.uiExtra,
                                      uiRegister++, 0, nullptr, 0, 0, nullptr, false),
                  0u);
    std::vector<std::string> kReports;
    static std::vector<std::string>* s_pkReports = &kReports;
    ShaderFactory::SetErrorCallback(
        [](const char* pc, uint32_t, uint32_t) -> int32_t
        {
            s_pkReports->emplace_back(pc);
            return 0;
        });
    // Two cases fail and the result is still 1, so it tells that something failed, not how many
    // entries did. "s*v" fails because a scalar can't stand on the left of a product with a
    // vector, though "s+v" works; "missing" names a slot that holds no entry.
    EXPECT_EQ(SetVertex(), 1u);
    for (const auto& k : kCases)
    {
        const Call* pkCall = vertexProgram->Find(k.pcKey);
        if (k.bFails)
        {
            EXPECT_EQ(pkCall, nullptr) << k.pcKey;
            continue;
        }
        ASSERT_NE(pkCall, nullptr) << k.pcKey;
        ExpectNear(pkCall->m_kValue, k.kWant, k.pcKey);
    }
    // Just one of the two failing operators sends a message to the callback; the other shows up
    // only in the result.
    EXPECT_EQ(kReports, std::vector<std::string>{"Invalid entries in OperatorConstant\n"});
    // The callback writes into a list that ends with this test, so it must not stay registered.
    ShaderFactory::SetErrorCallback(nullptr);
}

TEST_F(ConstantMaps, TransformsComeFromTheRendererMatrices)
{
    SpatialTransform kModel;
    // A translation and a scale make the world matrix differ from its inverse and its transpose,
    // so a mix-up between them would show.
    kModel.m_Translate = NiPoint3(1.0f, 2.0f, 3.0f);
    kModel.m_fScale = 2.0f;
    renderer->SetModelTransform(kModel, false);
    // The camera must be set before the run, since the entries read the renderer's view and
    // projection matrices at that moment.
    ASSERT_TRUE(renderer->SetCameraData(NiPoint3(0, -10, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1),
                                        NiPoint3(1, 0, 0), ViewFrustum(-1, 1, 1, -1, 1, 100),
                                        NiRect<float>(0, 1, 1, 0), false));
    // All entries share register 0, which does no harm here because the recorder tells calls apart
    // by key.
    for (const char* pc : {"World", "InvWorld", "WorldViewProj", "InvWorldViewProjTranspose",
                           "ViewProjTranspose", "World_3"})
        ASSERT_EQ(AddDefined(vertexMap, pc, 0), 0u) << pc;
    EXPECT_EQ(SetVertex(), 0u);

    const D3DMATRIX& W = renderer->GetD3DWorld();
    const D3DMATRIX& V = renderer->GetD3DView();
    const D3DMATRIX& P = renderer->GetD3DProj();
    D3DMATRIX kWV, kWVP, kVP, kInv, kT;
    // Vectors are rows, so the combined matrix is world times view times projection, from left to
    // right.
    D3DXMatrixMultiply(&kWV, &W, &V);
    D3DXMatrixMultiply(&kWVP, &kWV, &P);
    D3DXMatrixMultiply(&kVP, &V, &P);
    ExpectNear(vertexProgram->Find("World")->m_kValue, FromMatrix(W), "World");
    ExpectNear(vertexProgram->Find("WorldViewProj")->m_kValue, FromMatrix(kWVP), "WVP");
    D3DXMatrixInverse(&kInv, nullptr, &W);
    ExpectNear(vertexProgram->Find("InvWorld")->m_kValue, FromMatrix(kInv), "InvWorld");
    D3DXMatrixInverse(&kInv, nullptr, &kWVP);
    // The key names two steps, inverse and transpose. Both must be applied to the full product,
    // not to one of its factors.
    D3DXMatrixTranspose(&kT, &kInv);
    ExpectNear(vertexProgram->Find("InvWorldViewProjTranspose")->m_kValue, FromMatrix(kT),
               "InvWVPT");
    // This product leaves out the world matrix, so the model transform must have no effect on it.
    D3DXMatrixTranspose(&kT, &kVP);
    ExpectNear(vertexProgram->Find("ViewProjTranspose")->m_kValue, FromMatrix(kT), "VPT");
    EXPECT_EQ(vertexProgram->Find("World_3")->m_uiCount, 0u);
    EXPECT_EQ(vertexMap->GetEntry("World_3")->GetRegisterCount(), 3u);
    // Skinning values without a skin instance set nothing and succeed.
    ASSERT_EQ(AddDefined(vertexMap, "SkinWorldView", 20), 0u);
    // Two bones at four registers each. SetVertex passes neither a skin instance nor a partition,
    // so there is no palette to take them from.
    ASSERT_EQ(AddDefined(vertexMap, "BoneMatrix4", 24, 2u << 16), 0u);
    EXPECT_EQ(SetVertex(), 0u);
    EXPECT_EQ(vertexProgram->Find("SkinWorldView"), nullptr);
    EXPECT_EQ(vertexProgram->Find("BoneMatrix4"), nullptr);
}

TEST_F(ConstantMaps, InverseTextureTransformsInvertTheAffineMapOrGiveIdentity)
{
    auto* pkTexturing = new NiTexturingProperty;
    auto* pkBase = new NiTexturingProperty::Map;
    // Combines offset, rotation and unequal scales, so an inverse that handled only some of them
    // would fail the check below.
    pkBase->SetTextureTransform(new NiTexturingProperty::TextureTransform(
        {0.25f, 0.5f}, 0.3f, {2.0f, 4.0f}, {0.5f, 0.5f}, 0));
    pkTexturing->SetMap(NiTexturingProperty::BASE_INDEX, pkBase);
    auto* pkDark = new NiTexturingProperty::Map;
    // With everything zero, the linear part of this transform has determinant 0 and can't be
    // inverted.
    pkDark->SetTextureTransform(
        new NiTexturingProperty::TextureTransform({0, 0}, 0.0f, {0.0f, 0.0f}, {0, 0}, 0));
    pkTexturing->SetMap(NiTexturingProperty::DARK_INDEX, pkDark);
    state->SetProperty(pkTexturing);
    // Base and dark are the only maps set on the property, so the gloss entry has no transform to
    // read and must still succeed.
    for (const char* pc :
         {"TexTransformBase", "InvTexTransformBase", "InvTexTransformDark", "TexTransformGloss"})
        ASSERT_EQ(AddDefined(vertexMap, pc, 0), 0u) << pc;
    EXPECT_EQ(SetVertex(), 0u);

    // The layout: rows (A00, A10), (A01, A11), zero, (A02, A12).
    auto Affine = [](const std::vector<float>& k)
    { return std::vector<float>{k[0], k[4], k[12], k[1], k[5], k[13]}; };
    // The lambda puts the six values back in reading order: A00, A01, A02, then A10, A11, A12.
    // Indices 2 and 5 are therefore the translation.
    const std::vector<float> kA = Affine(vertexProgram->Find("TexTransformBase")->m_kValue);
    const std::vector<float> kI = Affine(vertexProgram->Find("InvTexTransformBase")->m_kValue);
    // Composing the map with its inverse gives the identity map.
    const float c00 = kA[0] * kI[0] + kA[1] * kI[3];
    const float c01 = kA[0] * kI[1] + kA[1] * kI[4];
    // The translation of the composed map is the linear part applied to the inverse's translation,
    // plus the map's own translation; it has to cancel to 0.
    const float c02 = kA[0] * kI[2] + kA[1] * kI[5] + kA[2];
    const float c11 = kA[3] * kI[1] + kA[4] * kI[4];
    const float c12 = kA[3] * kI[2] + kA[4] * kI[5] + kA[5];
    EXPECT_NEAR(c00, 1.0f, 1e-5f);
    EXPECT_NEAR(c01, 0.0f, 1e-5f);
    EXPECT_NEAR(c02, 0.0f, 1e-5f);
    EXPECT_NEAR(c11, 1.0f, 1e-5f);
    EXPECT_NEAR(c12, 0.0f, 1e-5f);
    // Rules out a trivial pass: two identity matrices would also compose to the identity.
    EXPECT_NE(kA[0], 1.0f);
    // A singular transform inverts to the identity; a map without a transform is the identity.
    ExpectNear(Affine(vertexProgram->Find("InvTexTransformDark")->m_kValue), {1, 0, 0, 0, 1, 0},
               "singular");
    D3DMATRIX kIdentity;
    D3DXMatrixIdentity(&kIdentity);
    ExpectNear(vertexProgram->Find("TexTransformGloss")->m_kValue, FromMatrix(kIdentity), "none");
}

TEST_F(ConstantMaps, GlobalsAreReadFromTheFactoryAtEveryCall)
{
    // Registered with 12 bytes, so the fourth float lies outside the constant.
    const float afColor[4] = {1, 0, 0, 1};
    ASSERT_TRUE(NiD3DShaderFactory::RegisterGlobalShaderConstant(
        "LightColor", Entry::ATTRIB_TYPE_POINT3, 12, afColor));
    uint32_t uiSize = 0;
    const void* pvData = nullptr;
    // The entry is added with the size and pointer the factory reports, not with the local array.
    ASSERT_TRUE(NiD3DShaderFactory::GetGlobalShaderConstant("LightColor", uiSize, pvData));
    ASSERT_EQ(vertexMap->AddEntry("LightColor", Entry::SCME_MAP_GLOBAL | Entry::ATTRIB_TYPE_POINT3,
                                  0, 5, 0, nullptr, uiSize, uiSize, pvData, false),
              0u);
    EXPECT_EQ(SetVertex(), 0u);
    ExpectNear(vertexProgram->Find("LightColor")->m_kValue, V4(1, 0, 0, 1), "first");

    // A larger value replaces the factory's block; the map reads the new one.
    const float afLarger[8] = {0, 1, 0, 5, 5, 5, 5, 5};
    // Grows the value from 12 to 32 bytes. The pointer fetched above must not be relied on after
    // this, so the map has to ask the factory again.
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant("LightColor", 32, afLarger));
    EXPECT_EQ(SetVertex(), 0u);
    // The entry stays a three-component value after the growth: the fourth component is the
    // filled-in 1, not the 5 stored there.
    ExpectNear(vertexProgram->Find("LightColor")->m_kValue, V4(0, 1, 0, 1), "grown");
    // The map is dropped before the constant is released, so no entry refers to it by then.
    vertexMap = nullptr;
    EXPECT_TRUE(NiD3DShaderFactory::ReleaseGlobalShaderConstant("LightColor"));
}

TEST_F(ConstantMaps, AttributesComeFromTheGeometryOrTheirDefault)
{
    // Values of 9 appear nowhere in the extra data, so a 9 in a result can only come from the
    // default.
    const float afDefault[4] = {9, 9, 9, 9};
    auto* pkFloats = new NiFloatsExtraData;
    const float afTwo[2] = {3, 4};
    pkFloats->SetArray(2, afTwo);
    pkFloats->SetName("Offset");
    shape->AddExtraData(pkFloats);
    auto* pkColor = new NiColorExtraData(NiColorA(0.1f, 0.2f, 0.3f, 0.4f));
    pkColor->SetName("Tint");
    shape->AddExtraData(pkColor);

    // Attribute entries look for extra data on the geometry under the entry's key. The array given
    // here serves only when the geometry has none of that name.
    ASSERT_EQ(vertexMap->AddEntry("Offset", Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_POINT3,
                                  0, 0, 0, nullptr, 16, 4, afDefault, true),
              0u);
    ASSERT_EQ(vertexMap->AddEntry("Tint", Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_COLOR, 0,
                                  1, 0, nullptr, 16, 4, afDefault, true),
              0u);
    ASSERT_EQ(vertexMap->AddEntry("Absent", Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_POINT4,
                                  0, 2, 0, nullptr, 16, 4, afDefault, true),
              0u);
    // With neither extra data nor a default there is nothing to set. Adding the entry still
    // succeeds; the failure comes when the map runs.
    ASSERT_EQ(vertexMap->AddEntry("NoDefault",
                                  Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_POINT4, 0, 3, 0,
                                  nullptr, 0, 0, nullptr, false),
              0u);
    EXPECT_EQ(vertexMap->GetAttributeEntryCount(), 4u);
    EXPECT_EQ(SetVertex(), 1u); // NoDefault is not found
    // Two floats where three are wanted: nothing is read past them.
    ExpectNear(vertexProgram->Find("Offset")->m_kValue, V4(3, 4, 0, 1), "offset");
    ExpectNear(vertexProgram->Find("Tint")->m_kValue, V4(0.1f, 0.2f, 0.3f, 0.4f), "tint");
    ExpectNear(vertexProgram->Find("Absent")->m_kValue, V4(9, 9, 9, 9), "default");
    EXPECT_EQ(vertexProgram->Find("NoDefault"), nullptr);
    // A null geometry is accepted. At least "NoDefault" then has no value, so the result is 1.
    EXPECT_EQ(vertexMap->SetShaderConstants(vertexProgram, nullptr, nullptr, nullptr, nullptr,
                                            state, nullptr, world, bound, 0, false),
              1u);
}

TEST_F(ConstantMaps, SetupGeometryRecordsTheExtraDataOfEachAttributeEntry)
{
    // Two entries bound by variable name (no register) each get their own extra data.
    const float afZero[4] = {};
    // There is no register, but a variable name is given, so the entry is set and not skipped as
    // it would be with neither.
    ASSERT_EQ(vertexMap->AddEntry("First", Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_FLOAT, 0,
                                  Entry::SCME_NO_REGISTER, 0, "first", 4, 4, afZero, true),
              0u);
    ASSERT_EQ(vertexMap->AddEntry("Second", Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_FLOAT, 0,
                                  Entry::SCME_NO_REGISTER, 0, "second", 4, 4, afZero, true),
              0u);
    auto* pkFirst = new NiFloatExtraData(1.0f);
    pkFirst->SetName("First");
    auto* pkSecond = new NiFloatExtraData(2.0f);
    pkSecond->SetName("Second");
    shape->AddExtraData(pkFirst);
    shape->AddExtraData(pkSecond);

    // The shader leads to the entries through its passes: only pass 0 has a vertex map, and pass 1
    // has no maps and so adds nothing to the record.
    NiPointer<NiD3DShader> spShader = new NiD3DShader;
    NiPointer<NiD3DShaderPass> spPass = new NiD3DShaderPass;
    spPass->SetVertexConstantMap(vertexMap);
    spShader->SetPass(0, spPass);
    spShader->SetPass(1, new NiD3DShaderPass);
    ASSERT_TRUE(spShader->SetupGeometry(shape));
    // The record is attached to the shape as ordinary extra data, found by its name and then cast
    // to its type.
    auto* pkRecord = NiDynamicCast(NiSCMExtraData, shape->GetExtraData("__VAV_SCMData"));
    ASSERT_NE(pkRecord, nullptr);
    EXPECT_EQ(pkRecord->GetSlotCount(NiSCMExtraData::VERTEX), 2u);
    EXPECT_EQ(pkRecord->GetSlotCount(NiSCMExtraData::PIXEL), 0u);
    // Pairs are stored in the order of the entries in the map, which the reading below depends on.
    EXPECT_EQ(pkRecord->GetPairs(NiSCMExtraData::VERTEX)[0].m_pkExtraData, pkFirst);
    EXPECT_EQ(pkRecord->GetPairs(NiSCMExtraData::VERTEX)[1].m_pkExtraData, pkSecond);
    // The keys tell the pairs apart. Both entries have no register, so a key made from the
    // register alone would be the same for both.
    EXPECT_NE(pkRecord->GetPairs(NiSCMExtraData::VERTEX)[0].m_uiKey,
              pkRecord->GetPairs(NiSCMExtraData::VERTEX)[1].m_uiKey);

    // Read in order: each entry takes its own pair.
    pkRecord->ResetCursors();
    // The cursors must be back at the start before the map runs, because the record is read
    // forward, one pair per attribute entry; after the run the cursor stands at 2.
    EXPECT_EQ(SetVertex(), 0u);
    ExpectNear(vertexProgram->Find("First")->m_kValue, V4(1, 1, 1, 1), "first");
    ExpectNear(vertexProgram->Find("Second")->m_kValue, V4(2, 2, 2, 2), "second");
    EXPECT_EQ(pkRecord->GetCursor(NiSCMExtraData::VERTEX), 2u);

    // The record is not saved or cloned, and a second set-up replaces it.
    EXPECT_FALSE(pkRecord->IsStreamable());
    EXPECT_FALSE(pkRecord->IsCloneable());
    // The count is taken with the record attached, so an unchanged count after the second set-up
    // shows that the old record was replaced and not joined by another.
    const uint32_t uiCount = shape->GetExtraDataCount();
    ASSERT_TRUE(spShader->SetupGeometry(shape));
    EXPECT_EQ(shape->GetExtraDataCount(), uiCount);

    // Without attribute entries no record is attached.
    NiPointer<NiD3DShader> spPlain = new NiD3DShader;
    spPlain->SetPass(0, new NiD3DShaderPass);
    // The shape still carries the record from the first shader, so this set-up also has to remove
    // it; otherwise a stale record would describe entries that this shader does not have.
    ASSERT_TRUE(spPlain->SetupGeometry(shape));
    EXPECT_EQ(shape->GetExtraData("__VAV_SCMData"), nullptr);
}
