// Per-draw values: time, material, texture transforms, bone palettes, global constants and
// extra data reach the effect through its setters.
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "engine/shaders/NiD3DXEffectAttributeTable.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectParameterDesc.h"
#include "platform/d3dx9/D3DXEffect.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace effecttest;
using namespace platform;

namespace
{
// Sets one effect parameter at a time from scene objects and reads the value back from the effect.
// SetUp loads Values.fx, gives it to the shader library and takes a counted ID3DXEffect reference,
// through which tests also plant old values. Set builds the named parameter on first use by way of
// Parameter, then passes the shared shape, skin and properties to SetParameter, so a test has to
// prepare those members before it calls Set. Matrix, Vector and Float then fetch the result from
// the same effect.
class EffectValues : public EffectTest
{
protected:
    void SetUp() override
    {
        // library and renderer are inherited members, so the base has its turn before either is
        // used.
        EffectTest::SetUp();
        library = new NiD3DXEffectShaderLib;
        library->SetRenderer(renderer);
        file = NiD3DXEffectFactory::GetOrLoad(EffectFixture("Values.fx").c_str());
        // The empty check keeps back() from being called on a list without reports.
        ASSERT_NE(file, nullptr) << (EffectReports().empty() ? "" : EffectReports().back());
        ASSERT_TRUE(library->InsertEffectFile(file));
        void* pvEffect = nullptr;
        // QueryInterface adds a reference, which TearDown gives back. A failed assertion here
        // leaves SetUp early with effect still null.
        ASSERT_TRUE(SUCCEEDED(file->GetEffect()->QueryInterface(IID_ID3DXEffect, &pvEffect)));
        effect = static_cast<ID3DXEffect*>(pvEffect);
        shape = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));
        properties = new RenderPropertyState;
    }
    void TearDown() override
    {
        // The parameters go first, while the effect whose handles they carry is still referenced.
        parameters.clear();
        // TearDown runs even after a fatal failure in SetUp, so effect may never have been filled.
        if (effect)
            effect->Release();
        // Dropped by hand because the members would otherwise hold their objects until the fixture
        // is destroyed, after the base has torn down.
        shape = nullptr;
        properties = nullptr;
        skin = nullptr;
        EffectTest::TearDown();
    }

    // The parameter of that name, made from the effect's description (the technique reads
    // none of them, so the file itself keeps none).
    NiD3DXEffectParameter* Parameter(const char* pcName)
    {
        // operator[] adds an empty slot for a new name. If the build below fails the slot stays
        // empty, and the next call tries again.
        std::unique_ptr<NiD3DXEffectParameter>& rspParameter = parameters[pcName];
        if (!rspParameter)
        {
            NiD3DXEffectParameterDesc kDesc;
            if (!NiD3DXEffectParameterDesc::Build(
                    effect, effect->GetParameterByName(nullptr, pcName), kDesc))
                return nullptr;
            rspParameter.reset(new NiD3DXEffectParameter);
            // A failed Initialize marks the test as failed but does not stop it; the parameter is
            // kept and returned.
            EXPECT_TRUE(rspParameter->Initialize(kDesc, &table)) << pcName;
            rspParameter->SetHandle(effect->GetParameterByName(nullptr, pcName));
        }
        return rspParameter.get();
    }

    // Returns what SetParameter returns. A name the effect lacks also gives false, but it fails
    // the expectation too, so EXPECT_FALSE(Set(...)) cannot pass quietly on a misspelt name.
    bool Set(const char* pcName, const NiSkinPartition::SkinPartitionRecord* pkPartition = nullptr)
    {
        NiD3DXEffectParameter* pkParameter = Parameter(pcName);
        EXPECT_NE(pkParameter, nullptr) << pcName;
        return pkParameter &&
               pkParameter->SetParameter(effect, shape, skin, pkPartition, nullptr, properties,
                                         nullptr, SpatialTransform(), BoundingSphere(), 0);
    }
    // Flattens the matrix row by row: index 3 is the end of the first row and index 12 the start
    // of the fourth. A failed read leaves sixteen zeros, which differ from Identity().
    std::vector<float> Matrix(const char* pcName)
    {
        D3DMATRIX kMatrix{};
        effect->GetMatrix(pcName, &kMatrix);
        const float* pf = reinterpret_cast<const float*>(&kMatrix);
        return std::vector<float>(pf, pf + 16);
    }
    std::vector<float> Vector(const char* pcName)
    {
        D3DXVECTOR4 kVector{};
        effect->GetVector(pcName, &kVector);
        return {kVector.x, kVector.y, kVector.z, kVector.w};
    }
    float Float(const char* pcName)
    {
        // A read that fails returns -1, a value no test here expects.
        float f = -1.0f;
        effect->GetFloat(pcName, &f);
        return f;
    }

    NiD3DXEffectFile* file = nullptr;
    ID3DXEffect* effect = nullptr;
    // Shared by the parameters made in Parameter. It is declared before them and so destroyed
    // after them.
    NiD3DXEffectAttributeTable table;
    std::map<std::string, std::unique_ptr<NiD3DXEffectParameter>> parameters;
    NiPointer<NiTriShape> shape;
    NiPointer<RenderPropertyState> properties;
    // Null except in the bone palette test, so the other tests pass no skin.
    NiPointer<NiSkinInstance> skin;
};

std::vector<float> Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
} // namespace

TEST_F(EffectValues, TimeValuesNeedTheGeometrysUpdateTime)
{
    EXPECT_FALSE(Set("Time")) << "no \"VAV_UpdateTime\"";
    shape->AddExtraData("VAV_UpdateTime", new NiFloatExtraData(0.0f));
    // The sine of 0 is 0, which an untouched parameter might hold as well; the planted 7 shows
    // that Set really wrote.
    effect->SetFloat("SinTime", 7.0f);
    EXPECT_TRUE(Set("SinTime"));
    EXPECT_FLOAT_EQ(Float("SinTime"), 0.0f);
    // Changes the datum already attached, so the next Set has to read the time afresh.
    static_cast<NiFloatExtraData*>(shape->GetExtraData("VAV_UpdateTime"))->SetValue(1.5f);
    EXPECT_TRUE(Set("Time"));
    EXPECT_FLOAT_EQ(Float("Time"), 1.5f);
    EXPECT_TRUE(Set("AllTimes"));
    const std::vector<float> kAll = Vector("AllTimes");
    // The second component is the sine, about 0.997, and the fourth the tangent, about 14.1.
    EXPECT_FLOAT_EQ(kAll[1], std::sin(1.5f));
    EXPECT_FLOAT_EQ(kAll[3], std::tan(1.5f));
}

TEST_F(EffectValues, MaterialAndTextureTransformValues)
{
    EXPECT_TRUE(Set("Diffuse")) << "no material: nothing to set";
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    pkMaterial->SetDiffuseColor(NiColor(0.25f, 0.5f, 0.75f));
    pkMaterial->SetAlpha(0.5f);
    properties->SetProperty(pkMaterial);
    EXPECT_TRUE(Set("Diffuse"));
    // The colour fills x, y and z and the material's alpha fills w. These fractions are exact in
    // binary, so comparing without a tolerance works.
    EXPECT_EQ(Vector("Diffuse"), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f}));

    // A decal the property does not have: the identity, whatever the effect held.
    NiTexturingProperty* pkTexturing = new NiTexturingProperty;
    properties->SetProperty(pkTexturing);
    std::vector<float> kJunk(16, 3.0f);
    effect->SetMatrix("DecalTex", reinterpret_cast<const D3DMATRIX*>(kJunk.data()));
    EXPECT_TRUE(Set("DecalTex"));
    EXPECT_EQ(Matrix("DecalTex"), Identity());

    // The dark map's transform: a translation of the texture coordinates.
    NiTexturingProperty::TextureTransform* pkTransform = new NiTexturingProperty::TextureTransform;
    pkTransform->SetTranslate({
        0.25f,
        0.5f,
    });
    pkTexturing->SetMap(NiTexturingProperty::DARK_INDEX,
                        new NiTexturingProperty::Map(Texture(), 0, 0, 0, pkTransform));
    EXPECT_TRUE(Set("DarkTex"));
    const std::vector<float> kDark = Matrix("DarkTex");
    EXPECT_NE(kDark, Identity());
    // The translation in u sits at index 12 or index 3, depending on the layout; the other is 0,
    // so the sum is 0.25 either way.
    EXPECT_FLOAT_EQ(std::fabs(kDark[12]) + std::fabs(kDark[3]), 0.25f) << "u is moved";
}

TEST_F(EffectValues, GlobalMatricesFollowTheParameterClass)
{
    // Sixteen different values, so swapped rows and columns show: index 1 would hold 5 instead of
    // 2.
    const float afM[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_NE(Parameter("GColumns"), nullptr); // registers the constant
    ASSERT_NE(Parameter("GRows"), nullptr);
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant("GColumns", 64, afM));
    EXPECT_TRUE(Set("GColumns"));
    D3DMATRIX kBack{};
    effect->GetMatrixTranspose("GColumns", &kBack);
    EXPECT_EQ(0, std::memcmp(&kBack, afM, 64)) << "a column matrix is set transposed";

    // 48 bytes with four columns: three rows and (0, 0, 0, 1).
    NiD3DShaderFactory::ReleaseGlobalShaderConstant("GRows");
    // The old constant was released first, so the name can be registered again with another size.
    // 48 bytes are the twelve floats 1 to 12.
    ASSERT_TRUE(NiD3DShaderFactory::RegisterGlobalShaderConstant("GRows", 9, 48, afM));
    EXPECT_TRUE(Set("GRows"));
    EXPECT_EQ(Matrix("GRows"),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1}));
    // Too few bytes for any matrix: refused, the value stays.
    NiD3DShaderFactory::ReleaseGlobalShaderConstant("GRows");
    // 8 bytes are two floats.
    ASSERT_TRUE(NiD3DShaderFactory::RegisterGlobalShaderConstant("GRows", 9, 8, afM));
    EXPECT_FALSE(Set("GRows"));
    // The 1 is left from the Set before; afM itself has 16 at this index.
    EXPECT_EQ(Matrix("GRows")[15], 1.0f);
}

TEST_F(EffectValues, ExtraDataFeedPlainParameters)
{
    EXPECT_FALSE(Set("Extra")) << "no extra datum of that name";
    const float afThree[3] = {1, 2, 3};
    shape->AddExtraData("Extra", new NiFloatsExtraData(3, afThree));
    EXPECT_TRUE(Set("Extra"));
    // Three floats fill x, y and z, and w becomes 1.
    EXPECT_EQ(Vector("Extra"), (std::vector<float>{1, 2, 3, 1}));
    shape->AddExtraData("ExtraColor", new NiColorExtraData(NiColorA(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_TRUE(Set("ExtraColor"));
    EXPECT_FLOAT_EQ(Vector("ExtraColor")[3], 0.4f);
    shape->AddExtraData("ExtraFloat", new NiFloatExtraData(6.5f));
    EXPECT_TRUE(Set("ExtraFloat"));
    EXPECT_FLOAT_EQ(Float("ExtraFloat"), 6.5f);
    const float afOne[1] = {9};
    // The three-float datum is removed so that the shorter one can take its name.
    ASSERT_TRUE(shape->RemoveExtraData("Extra"));
    shape->AddExtraData("Extra", new NiFloatsExtraData(1, afOne));
    EXPECT_FALSE(Set("Extra")) << "one float is no vector";
}

TEST_F(EffectValues, BonePalettesUseTheScratchArrayAndNeverOverrunTheParameter)
{
    skin = new NiSkinInstance;
    NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Acquire(skin);
    pkCache->m_uiCapacity = 30;
    pkCache->m_uiRegisters = 3;
    // Three registers of four floats make 12 floats per bone, filled so that bone n begins with
    // the value n * 12.
    pkCache->m_pfMatrices.reset(new float[30 * 12]);
    for (uint32_t i = 0; i < 30 * 12; ++i)
        pkCache->m_pfMatrices[i] = float(i);
    NiSkinPartition::SkinPartitionRecord kPartition; // owns its bone array
    uint16_t* kBones = new uint16_t[24];
    // The partition lists the bones backwards, entry i being bone 29 - i, so a palette copied
    // without this mapping would show.
    for (uint16_t i = 0; i < 24; ++i)
        kBones[i] = uint16_t(29 - i);
    kPartition.m_pusBones = kBones;
    kPartition.m_usBones = 20;

    EXPECT_TRUE(Set("Bones")) << "without a skin instance nothing is set";
    // The scratch array is static and does not shrink, so one left by earlier work could hide the
    // exact capacity of 20.
    NiD3DXEffectParameter::FreeBoneScratch();
    EXPECT_TRUE(Set("Bones", &kPartition));
    EXPECT_EQ(NiD3DXEffectParameter::GetBoneScratchCapacity(), 20u);
    std::vector<D3DMATRIX> kBack(20);
    // The transposed read puts a bone's twelve floats back in order, three rows of four.
    ASSERT_TRUE(SUCCEEDED(effect->GetMatrixTransposeArray("Bones", kBack.data(), 20)));
    const float* pfLast = reinterpret_cast<const float*>(&kBack[19]);
    // Entry 19 maps to bone 29 - 19 = 10, whose first float is 120.
    EXPECT_FLOAT_EQ(pfLast[0], float((29 - 19) * 12)) << "bone 19 of the partition is bone 10";
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(&kBack[0])[0], float(29 * 12));

    // A partition of 24 bones on a palette of 20: the scratch array grows, 20 are set.
    kPartition.m_usBones = 24;
    EXPECT_TRUE(Set("Bones", &kPartition));
    EXPECT_EQ(NiD3DXEffectParameter::GetBoneScratchCapacity(), 24u);
    kPartition.m_usBones = 20;
    EXPECT_TRUE(Set("Bones", &kPartition));
    EXPECT_EQ(NiD3DXEffectParameter::GetBoneScratchCapacity(), 24u) << "never shrinks";

    // A bone index beyond the cache is refused.
    kBones[0] = 40;
    EXPECT_FALSE(Set("Bones", &kPartition));
}

TEST_F(EffectValues, TransformsComeFromTheRenderersMatrices)
{
    SpatialTransform kWorld;
    kWorld.m_Translate = NiPoint3(1, 2, 3);
    // The transform goes to the renderer alone; Set passes a default one, so the values read back
    // must come from the renderer.
    renderer->SetModelTransform(kWorld, false);
    EXPECT_TRUE(Set("World"));
    const std::vector<float> kBack = Matrix("World");
    // As with the dark map, the sum accepts either matrix layout: x is at index 12 or 3, y at 13
    // or 7.
    EXPECT_FLOAT_EQ(kBack[12] + kBack[3], 1.0f);
    EXPECT_FLOAT_EQ(kBack[13] + kBack[7], 2.0f);
}
