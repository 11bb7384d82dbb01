/*
 * Tests the Direct3D 9 shader factory and, at the end, the render-state manager's constant cache
 * and its filter for repeated requests. The base fixture starts the library, which installs the
 * factory; tests that need a device create a renderer themselves. Failures come out through two
 * channels that the tests record separately: an error callback fills g_kReports, and the debug
 * output sink fills the fixture's debug list. Several tests replace, destroy or reinstall the
 * current factory, so the order of those calls and the reference counts matter.
 */
#include "engine/dx9/NiD3DShaderFactory.h"

#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/main/NiTriShape.h"
#include "platform/d3d9/D3D9.h"
#include "platform/win32/DebugOutput.h"

#include "BufferTestSupport.h"
#include "DX9TestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;
using dx9test::DX9Test;

namespace
{
// One call of the error callback, with the message copied so that it can be compared after the
// call has returned.
struct Report
{
    std::string m_kMessage;
    uint32_t m_uiCode1;
    uint32_t m_uiCode2;
};
// Global because the callback is a plain function and cannot reach the fixture. SetUp empties it,
// so reports do not carry over from one test to the next.
std::vector<Report> g_kReports;

int32_t RecordReport(const char* pcMessage, uint32_t uiCode1, uint32_t uiCode2)
{
    g_kReports.push_back({pcMessage, uiCode1, uiCode2});
    return 7;
}

// Another factory of the same kind, installed in place of the library's; notes when it is
// asked to let go of its shaders and libraries.
class OtherFactory : public NiD3DShaderFactory
{
public:
    // The caller should keep the result in an NiPointer: once another factory becomes current, the
    // instance pointer lets this one go.
    static OtherFactory* Install()
    {
        auto* pkFactory = new OtherFactory;
        SetInstance(pkFactory);
        return pkFactory;
    }
    // Both overrides append to one list, so a test can check the order of the calls as well as the
    // calls themselves.
    void RemoveAllShadersImpl() override { m_kCalls.push_back("RemoveAllShaders"); }
    void RemoveAllLibrariesImpl() override { m_kCalls.push_back("RemoveAllLibraries"); }
    std::vector<std::string> m_kCalls;
};

class ShaderFactoryD3D : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        g_kReports.clear();
        // The sink captures this fixture, so it must not outlive it.
        SetDebugOutputSink([this](std::string_view kText) { debug.emplace_back(kText); });
    }
    void TearDown() override
    {
        // Removed before the base TearDown, so what the library prints while shutting down is not
        // recorded.
        SetDebugOutputSink(nullptr);
        DX9Test::TearDown();
    }
    NiD3DShaderFactory* Factory() const { return NiD3DShaderFactory::GetFactory(); }

    std::vector<std::string> debug;
};
} // namespace

TEST_F(ShaderFactoryD3D, LibraryStartInstallsTheFactoryAndShutdownRemovesIt)
{
    // The factory is already there because the base SetUp called NiDX9Initialize.
    ASSERT_NE(Factory(), nullptr);
    EXPECT_EQ(ShaderFactory::GetInstance(), Factory());
    EXPECT_TRUE(NiD3DShaderFactory::IsActive());
    EXPECT_STREQ(Factory()->GetRendererString(), "DX9");

    NiDX9Shutdown();
    EXPECT_EQ(NiD3DShaderFactory::GetFactory(), nullptr);
    EXPECT_EQ(ShaderFactory::GetInstance(), nullptr);
    EXPECT_FALSE(NiD3DShaderFactory::IsActive());

    // Starts the library again, which must bring back a current factory and leaves the library
    // running for the shutdown in TearDown.
    NiDX9Initialize();
    ASSERT_NE(Factory(), nullptr);
    EXPECT_EQ(ShaderFactory::GetInstance(), Factory());
}

// A token has 0xFFFE for vertex or 0xFFFF for pixel shaders in its high word, the major version in
// bits 8 to 15 and the minor in the low byte. Pixel shader 1.4 is thus 0xFFFF0104, and 0xFFFE0301
// reads back as 3 and 1.
TEST_F(ShaderFactoryD3D, ShaderVersionTokens)
{
    NiD3DShaderFactory* pkFactory = Factory();
    ASSERT_NE(pkFactory, nullptr);
    EXPECT_EQ(pkFactory->CreateVertexShaderVersion(2, 0), 0xFFFE0200u);
    EXPECT_EQ(pkFactory->CreatePixelShaderVersion(1, 4), 0xFFFF0104u);
    EXPECT_EQ(pkFactory->CreateVertexShaderVersion(3, 0), D3DVS_VERSION(3, 0));
    EXPECT_EQ(pkFactory->CreatePixelShaderVersion(2, 0), D3DPS_VERSION(2, 0));
    EXPECT_EQ(pkFactory->GetMajorPixelShaderVersion(0xFFFF0104u), 1u);
    EXPECT_EQ(pkFactory->GetMinorPixelShaderVersion(0xFFFF0104u), 4u);
    EXPECT_EQ(pkFactory->GetMajorVertexShaderVersion(0xFFFE0301u), 3u);
    EXPECT_EQ(pkFactory->GetMinorVertexShaderVersion(0xFFFE0301u), 1u);
}

TEST_F(ShaderFactoryD3D, RendererIsBoundWhileItLives)
{
    ASSERT_NE(Factory(), nullptr);
    EXPECT_EQ(Factory()->GetRenderer(), nullptr);
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    EXPECT_EQ(Factory()->GetRenderer(), renderer);
    // Clearing the fixture's pointer is enough to unbind the renderer, so the factory does not
    // keep it alive.
    renderer = nullptr;
    EXPECT_EQ(Factory()->GetRenderer(), nullptr);
}

TEST_F(ShaderFactoryD3D, RetrieveShaderWithoutRendererGoesToTheDebugger)
{
    // Installed so that the empty g_kReports below means something: without a renderer the message
    // goes to the debug output and not to the callback.
    ASSERT_TRUE(ShaderFactory::SetErrorCallback(&RecordReport));
    EXPECT_EQ(Factory()->RetrieveShader("Water", 0, true), nullptr);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0], "Attempting to RetrieveShader w/out a valid renderer!\n");
    EXPECT_TRUE(g_kReports.empty());
}

TEST_F(ShaderFactoryD3D, RetrieveShaderReportsWhatItCannotFind)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    ASSERT_TRUE(ShaderFactory::SetErrorCallback(&RecordReport));
    // The implementation number is printed as signed, so 0xFFFFFFFF appears as -1. The flag
    // silences only the report of a shader that was not found; a null or empty name is reported
    // even when it is false.
    const struct
    {
        const char* pcName;
        uint32_t uiImplementation;
        bool bReport;
        const char* pcExpected; // null: nothing reported
    } kCases[] = {
        {"Water", 3, true, "Failed to find shader Water, Implementation 3\n"},
        {"Water", 0xFFFFFFFFu, true, "Failed to find shader Water, Implementation -1\n"},
        {"Water", 3, false, nullptr},
        {"", 0, true, "Attempting to RetrieveShader w/out a valid name!\n"},
        {nullptr, 0, false, "Attempting to RetrieveShader w/out a valid name!\n"},
    };
    for (const auto& kCase : kCases)
    {
        // Emptied for each case, so that exactly one report can be expected below.
        g_kReports.clear();
        EXPECT_EQ(Factory()->RetrieveShader(kCase.pcName, kCase.uiImplementation, kCase.bReport),
                  nullptr);
        if (!kCase.pcExpected)
        {
            EXPECT_TRUE(g_kReports.empty());
            continue;
        }
        ASSERT_EQ(g_kReports.size(), 1u) << kCase.pcExpected;
        EXPECT_EQ(g_kReports[0].m_kMessage, kCase.pcExpected);
        EXPECT_EQ(g_kReports[0].m_uiCode1, 1u);
        EXPECT_EQ(g_kReports[0].m_uiCode2, 0u);
    }
    // With a renderer present, none of the cases used the debug output.
    EXPECT_TRUE(debug.empty());
}

TEST_F(ShaderFactoryD3D, BindingAnUnknownShaderFailsAndDetachingDropsTheShader)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    ASSERT_TRUE(ShaderFactory::SetErrorCallback(&RecordReport));
    NiPointer<NiTriShape> spShape = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));

    EXPECT_FALSE(ShaderFactory::BindGeometryShader(spShape, "Water", 2));
    // One failed bind gives two reports: first the lookup's own, as in the test above, then that
    // of the bind with code 256. The shape is left without a shader.
    ASSERT_EQ(g_kReports.size(), 2u);
    EXPECT_EQ(g_kReports[0].m_kMessage, "Failed to find shader Water, Implementation 2\n");
    EXPECT_EQ(g_kReports[1].m_kMessage, "Cannot find shader Water, Implementation 2\n");
    EXPECT_EQ(g_kReports[1].m_uiCode1, 256u);
    EXPECT_EQ(spShape->GetShader(), nullptr);

    // Set directly on the shape, without a lookup, so that there is something to detach.
    spShape->SetShader(new NiShader("Water", 2));
    EXPECT_TRUE(ShaderFactory::DetachShader(spShape));
    EXPECT_EQ(spShape->GetShader(), nullptr);
    EXPECT_FALSE(ShaderFactory::DetachShader(nullptr));
}

// Assigning a shader that has no name gives it the prefix NiD3DShader and a running number.
TEST_F(ShaderFactoryD3D, UnnamedShadersAreNamedInTurn)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    NiPointer<NiTriShape> spShape = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));
    NiShaderPtr spFirst = new NiShader;
    NiShaderPtr spSecond = new NiShader;
    ShaderFactory::AssignShader(spShape, spFirst);
    ShaderFactory::AssignShader(spShape, spSecond);
    ASSERT_NE(spFirst->GetName(), nullptr);
    ASSERT_NE(spSecond->GetName(), nullptr);
    const std::string kFirst = spFirst->GetName();
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    ASSERT_EQ(kFirst.rfind("NiD3DShader", 0), 0u) << kFirst;
    // The prefix has 11 characters and the rest is the number. The first number is read and not
    // assumed: if it is 4, the second shader must be NiD3DShader5.
    const uint32_t uiFirst = std::stoul(kFirst.substr(11));
    EXPECT_EQ(std::string(spSecond->GetName()), "NiD3DShader" + std::to_string(uiFirst + 1));

    // A named shader keeps its name.
    NiShaderPtr spNamed = new NiShader("Water", 0);
    ShaderFactory::AssignShader(spShape, spNamed);
    EXPECT_STREQ(spNamed->GetName(), "Water");
}

TEST_F(ShaderFactoryD3D, MakeActiveEmptiesTheOtherFactoryFirst)
{
    // Kept for the comparison further down, when the library's factory must be current again.
    NiD3DShaderFactory* pkOwn = Factory();
    ASSERT_NE(pkOwn, nullptr);
    EXPECT_FALSE(NiD3DShaderFactory::MakeActive()); // already current

    // This reference keeps the other factory alive after it is replaced, so its recorded calls can
    // still be read.
    NiPointer<OtherFactory> spOther = OtherFactory::Install();
    EXPECT_EQ(ShaderFactory::GetInstance(), spOther);
    EXPECT_FALSE(NiD3DShaderFactory::IsActive());

    EXPECT_TRUE(NiD3DShaderFactory::MakeActive());
    EXPECT_EQ(ShaderFactory::GetInstance(), pkOwn);
    // Shaders are dropped before libraries, and each request is made once.
    EXPECT_EQ(spOther->m_kCalls,
              (std::vector<std::string>{"RemoveAllShaders", "RemoveAllLibraries"}));
    EXPECT_EQ(spOther->GetRefCount(), 1u); // the instance pointer let it go
}

TEST_F(ShaderFactoryD3D, DestroyLeavesAnotherCurrentFactoryInPlace)
{
    NiPointer<OtherFactory> spOther = OtherFactory::Install();
    // Destroy gives up the library's own factory; the current instance is a different object and
    // is not touched.
    NiD3DShaderFactory::Destroy();
    EXPECT_EQ(NiD3DShaderFactory::GetFactory(), nullptr);
    EXPECT_EQ(ShaderFactory::GetInstance(), spOther);
    // Shutdown clears whichever factory is current, which leaves the test's pointer as the only
    // reference.
    ShaderFactory::Shutdown();
    EXPECT_EQ(ShaderFactory::GetInstance(), nullptr);
    EXPECT_EQ(spOther->GetRefCount(), 1u);
}

// ---- the render-state manager's constant cache and its count of skipped requests ------------

TEST_F(ShaderFactoryD3D, ConstantCacheBelongsToTheRenderStateManager)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    NiDX9RenderStateManager* pkState = renderer->GetRenderStateManager();
    ASSERT_NE(pkState, nullptr);
    NiDX9ShaderConstantCache* pkCache = pkState->GetShaderConstantCache();
    ASSERT_NE(pkCache, nullptr);
    EXPECT_EQ(renderer->GetShaderConstantCache(), pkCache);

    const float afValues[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight floats fill two registers of four, here registers 2 and 3. The values wait in the
    // cache until they are committed.
    ASSERT_TRUE(pkCache->SetVertexShaderConstantF(2, afValues, 2, false));
    driver.ClearLog();
    renderer->CommitShaderConstants();
    // Both registers go to the device in a single call.
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u);
    renderer->CommitShaderConstants();
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u); // nothing pending any more
}

TEST_F(ShaderFactoryD3D, RepeatedRequestsAreCountedAndKeptFromTheDevice)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    NiDX9RenderStateManager* pkState = renderer->GetRenderStateManager();
    ASSERT_NE(pkState, nullptr);
    IDirect3DTexture9* pkTexture = nullptr;
    // The device hands out the texture with one reference, which this test must release itself.
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      &pkTexture),
              D3D_OK);
    // Each request has to differ from the state the manager already holds, otherwise its first run
    // would itself be counted as redundant.
    const struct
    {
        const char* pcCall;
        std::function<void()> kRequest;
    } kCases[] = {
        {"SetRenderState", [&] { pkState->SetRenderState(D3DRS_ALPHAREF, 0x42, false); }},
        {"SetTextureStageState",
         [&] { pkState->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 5, false); }},
        {"SetSamplerState",
         [&] { pkState->SetSamplerState(1, D3DSAMP_MAXANISOTROPY - 1, 3, false); }},
        {"SetTexture", [&] { pkState->SetTexture(2, pkTexture); }},
        {"SetFVF", [&] { pkState->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE, false); }},
    };
    for (const auto& kCase : kCases)
    {
        driver.ClearLog();
        // Reset together with the driver's log, so both counts start at zero for each case.
        pkState->ResetRedundantRequestCount();
        kCase.kRequest();
        EXPECT_EQ(driver.CallCount(kCase.pcCall), 1u) << kCase.pcCall;
        EXPECT_EQ(pkState->GetRedundantRequestCount(), 0u) << kCase.pcCall;
        // The same request again: the device count stays at 1 and the redundant count goes from 0
        // to 1.
        kCase.kRequest();
        EXPECT_EQ(driver.CallCount(kCase.pcCall), 1u) << kCase.pcCall;
        EXPECT_EQ(pkState->GetRedundantRequestCount(), 1u) << kCase.pcCall;
    }
    // The SetTexture case left this texture on stage 2. The manager drops it before the test
    // releases its reference, as TearDown expects no live device objects.
    pkState->RemoveTexture(pkTexture);
    pkTexture->Release();
}
