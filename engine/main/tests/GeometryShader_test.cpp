/*
 * Checks which calls geometry makes to the shader factory when it is destroyed, cloned and loaded.
 * Each test runs with a BindingFactory installed as the shared instance; it binds nothing and logs
 * the operation with the geometry's address, and the test then reads that log. A plain NiShader is
 * copied into a clone without a call, while a RendererShader, which differs only by its type,
 * makes the clone ask for a bind.
 */
#include "SceneTestSupport.h"
#include "StubShaderFactory.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/ShaderFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A shader of the renderer's kind (not a plain record).
class RendererShader : public NiShader
{
    NiDeclareRTTI

        public : RendererShader(const char* pcName, uint32_t uiImplementation)
        : NiShader(pcName, uiImplementation)
    {
    }
};
NiImplementRTTI(RendererShader, NiShader);

// Lists the geometry operations it is asked for.
class BindingFactory : public StubShaderFactory
{
public:
    static BindingFactory* Install()
    {
        BindingFactory* pkFactory = new BindingFactory;
        SetInstance(pkFactory);
        return pkFactory;
    }
    bool BindGeometryShaderImpl(NiGeometry* pkGeometry, const char* pcName,
                                uint32_t uiImplementation) override
    {
        // Name and number are joined without a separator, so "Skin" with 3 is logged as "Bind
        // Skin3"; pcName must not be null, since a std::string is built from it.
        m_kCalls.push_back({"Bind " + std::string(pcName) + std::to_string(uiImplementation),
                            pkGeometry});
        return true;
    }
    bool ReleaseGeometryShader(NiGeometry* pkGeometry) override
    {
        m_kCalls.push_back({"Release", pkGeometry});
        return true;
    }
    struct Call
    {
        std::string m_kWhat;
        // An address to compare with, not to follow: in a "Release" entry the geometry is being
        // destroyed.
        const NiGeometry* m_pkGeometry;
    };
    std::vector<Call> m_kCalls;
};

NiTriShape* MakeShape(NiShader* pkShader)
{
    NiPoint3* pkPoints = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    uint16_t* pusList = new uint16_t[3]{0, 1, 2};
    NiTriShape* pkShape =
        new NiTriShape(new NiTriShapeData(3, pkPoints, nullptr, nullptr, nullptr, 0, 0, 1, pusList));
    pkShape->SetShader(pkShader);
    return pkShape;
}

class GeometryShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenetest::EnsureSceneClasses();
        ShaderFactory::Shutdown();
        m_pkFactory = BindingFactory::Install();
    }
    // The smart pointers of a test body are gone before this runs, so their releases still reach
    // the factory.
    void TearDown() override { ShaderFactory::Shutdown(); }
    BindingFactory* m_pkFactory = nullptr;
};

TEST_F(GeometryShaderTest, ADestroyedGeometryIsReleasedByTheFactory)
{
    // The raw pointer outlives the object on purpose: once the last reference is dropped it serves
    // only as the expected address.
    NiTriShape* pkShape = MakeShape(nullptr);
    NiTriShapePtr spShape = pkShape;
    spShape = nullptr;
    ASSERT_EQ(m_pkFactory->m_kCalls.size(), 1u);
    EXPECT_EQ(m_pkFactory->m_kCalls[0].m_kWhat, "Release");
    EXPECT_EQ(m_pkFactory->m_kCalls[0].m_pkGeometry, pkShape);
}

TEST_F(GeometryShaderTest, ClonesCopyAPlainRecordAndAreBoundForARendererShader)
{
    NiTriShapePtr spPlain = MakeShape(new NiShader("Water", 2));
    NiTriShapePtr spPlainClone = static_cast<NiTriShape*>(spPlain->Clone());
    ASSERT_NE(spPlainClone->GetShader(), nullptr);
    EXPECT_NE(spPlainClone->GetShader(), spPlain->GetShader());
    EXPECT_STREQ(spPlainClone->GetShader()->GetName(), "Water");
    EXPECT_EQ(spPlainClone->GetShader()->GetImplementation(), 2u);
    EXPECT_TRUE(m_pkFactory->m_kCalls.empty());

    NiTriShapePtr spBound = MakeShape(new RendererShader("Skin", 3));
    NiTriShapePtr spBoundClone = static_cast<NiTriShape*>(spBound->Clone());
    ASSERT_EQ(m_pkFactory->m_kCalls.size(), 1u);
    EXPECT_EQ(m_pkFactory->m_kCalls[0].m_kWhat, "Bind Skin3");
    EXPECT_EQ(m_pkFactory->m_kCalls[0].m_pkGeometry, spBoundClone);
}

TEST_F(GeometryShaderTest, ALoadedGeometryIsBoundToItsNamedShader)
{
    NiTriShapePtr spShape = MakeShape(new NiShader("Water", 2));
    const auto kLoaded = scenetest::RoundTrip({spShape});
    ASSERT_EQ(kLoaded.size(), 1u);
    bool bBound = false;
    // Searching the log instead of checking its size lets other entries stand beside the expected
    // one.
    for (const BindingFactory::Call& kCall : m_pkFactory->m_kCalls)
        bBound = bBound || (kCall.m_kWhat == "Bind Water2" && kCall.m_pkGeometry == kLoaded[0]);
    EXPECT_TRUE(bBound);
}
} // namespace
