// The shader factory's tables with test libraries, and the renderer's registered shaders through
// loss, reset and purging.
#include "engine/dx9/NiD3DShader.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/ShaderLibraryBase.h"

#include "BufferTestSupport.h"
#include "DX9TestSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using dx9test::DX9Test;

namespace
{
// Shared by every NotingShader, in call order, so that a test can check the sequence of calls as
// well as their number. It is global and outlives each test, so SetUp empties it, and a test
// empties it again before a step whose calls it counts.
std::vector<std::string> g_kEvents;

// A shader that notes the renderer's calls.
class NotingShader : public NiD3DShader
{
public:
    explicit NotingShader(const char* pcName, uint32_t uiImplementation = 0)
    {
        SetName(pcName);
        SetImplementation(uiImplementation);
    }
    void HandleDeviceLost() override { g_kEvents.push_back(std::string(GetName()) + " lost"); }
    void HandleDeviceReset() override { g_kEvents.push_back(std::string(GetName()) + " reset"); }
    void ReleaseDeviceObjects() override
    {
        // Noted first, then passed on to the base class, so the shader still goes through its
        // ordinary release and the later IsInitialized checks see the real state.
        g_kEvents.push_back(std::string(GetName()) + " release");
        NiD3DShader::ReleaseDeviceObjects();
    }
    void RestoreDeviceObjects() override
    {
        g_kEvents.push_back(std::string(GetName()) + " restore");
        NiD3DShader::RestoreDeviceObjects();
    }
};

// Hands out the shaders it was given, by "<name><implementation>".
class TestLibrary : public ShaderLibraryBase
{
public:
    explicit TestLibrary(const char* pcName) : ShaderLibraryBase(pcName) {}
    NiShader* GetShader(NiRenderer*, const char* pcName, uint32_t uiImplementation) override
    {
        // Counted before the lookup, so a miss counts as an ask too.
        ++m_uiAsked;
        // The number follows the name with no separator: "Water" and 3 look for "Water3".
        auto it = m_kShaders.find(std::string(pcName) + std::to_string(uiImplementation));
        return it == m_kShaders.end() ? nullptr : static_cast<NiShader*>(it->second);
    }
    // Only stores the pointer, which lets a test read whether and when the factory told this
    // library about a renderer.
    void SetRenderer(NiRenderer* pkRenderer) override { m_pkRenderer = pkRenderer; }

    // These are counting pointers, so a shader listed here stays alive until the entry is cleared,
    // even when the test has dropped its own pointer.
    std::map<std::string, NiShaderPtr> m_kShaders;
    uint32_t m_uiAsked = 0;
    // A plain pointer that holds no reference, so the library does not keep a renderer alive.
    NiRenderer* m_pkRenderer = nullptr;
};

class ShaderRegistry : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        g_kEvents.clear();
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // the renderer without checking it.
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        shape = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));
    }
    void TearDown() override
    {
        // The shape can hold a shader, so it goes before the base class takes the renderer down.
        shape = nullptr;
        DX9Test::TearDown();
    }
    NiD3DShaderFactory* Factory() const { return NiD3DShaderFactory::GetFactory(); }
    // Compares addresses and never follows pkShader, so it may also be asked about a shader that
    // has already been destroyed.
    bool Registered(NiD3DShaderInterface* pkShader) const
    {
        const auto& k = renderer->GetRegisteredShaders();
        return std::find(k.begin(), k.end(), pkShader) != k.end();
    }

    NiPointer<NiTriShape> shape;
};
} // namespace

TEST_F(ShaderRegistry, LibrariesAreAskedOnceAndTheirShadersKeptByNameAndImplementation)
{
    NiPointer<TestLibrary> spFirst = new TestLibrary("first");
    NiPointer<TestLibrary> spSecond = new TestLibrary("second");
    NiPointer<NotingShader> spWater = new NotingShader("Water", 3);
    // The key must match what GetShader builds from the name and the implementation, here "Water"
    // and 3.
    spSecond->m_kShaders["Water3"] = static_cast<NiShader*>(spWater);
    Factory()->InsertLibrary(spFirst);
    Factory()->InsertLibrary(spSecond);
    EXPECT_EQ(Factory()->FindLibrary("second"), spSecond);
    EXPECT_EQ(spFirst->m_pkRenderer, nullptr); // the renderer was bound before they came

    EXPECT_EQ(Factory()->RetrieveShader("Water", 3, true), spWater);
    // The first library has no such shader and the second one has it: one ask each makes 2. The
    // sum is still 2 after the repeated call below, which shows that the factory answered that one
    // from its own table.
    EXPECT_EQ(spFirst->m_uiAsked + spSecond->m_uiAsked, 2u);
    EXPECT_TRUE(Registered(spWater));
    EXPECT_EQ(spWater->GetD3DRenderer(), renderer);
    EXPECT_EQ(Factory()->RetrieveShader("Water", 3, true), spWater);
    EXPECT_EQ(spFirst->m_uiAsked + spSecond->m_uiAsked, 2u);
    // The implementation is part of the key, so 4 is not found although 3 is in the table.
    EXPECT_EQ(Factory()->FindShader("Water", 4), nullptr);

    // Binding initialises the shader and sets it up for the geometry.
    EXPECT_TRUE(ShaderFactory::BindGeometryShader(shape, "Water", 3));
    EXPECT_EQ(shape->GetShader(), spWater);
    EXPECT_TRUE(spWater->IsInitialized());

    // A library someone else holds stays; one only the factory holds goes.
    Factory()->RemoveLibrary("second");
    // spSecond still holds a reference, so the library survives the factory letting go of it and
    // can still be found.
    EXPECT_EQ(Factory()->FindLibrary("second"), spSecond);
    // The test's reference has to go first; otherwise "first" would stay findable just as "second"
    // did.
    spFirst = nullptr;
    Factory()->RemoveLibrary("first");
    EXPECT_EQ(Factory()->FindLibrary("first"), nullptr);

    // A destroyed shader leaves the table and the renderer's list.
    shape->SetShader(nullptr);
    // The shape, the library's map and spWater each hold the shader. All three have to let go
    // before it is destroyed; the factory's table and the renderer's list do not keep it alive.
    spSecond->m_kShaders.clear();
    // Keeps the address for the last check. Once spWater is cleared it may only be compared, not
    // followed.
    NiD3DShaderInterface* pkWater = spWater;
    spWater = nullptr;
    EXPECT_EQ(Factory()->FindShader("Water", 3), nullptr);
    EXPECT_FALSE(Registered(pkWater));
}

TEST_F(ShaderRegistry, LibrariesFollowTheRendererAndAreWalkedInTurn)
{
    NiPointer<TestLibrary> spA = new TestLibrary("a");
    NiPointer<TestLibrary> spB = new TestLibrary("b");
    Factory()->InsertLibrary(spA);
    Factory()->InsertLibrary(spB);
    std::vector<ShaderLibraryBase*> kWalked;
    // GetFirstLibrary starts the walk and GetNextLibrary continues from a position kept in the
    // factory, so two walks cannot be interleaved.
    for (ShaderLibraryBase* pk = Factory()->GetFirstLibrary(); pk; pk = Factory()->GetNextLibrary())
        kWalked.push_back(pk);
    EXPECT_EQ(kWalked.size(), 2u);
    // Asking again past the end still gives null and does not start over.
    EXPECT_EQ(Factory()->GetNextLibrary(), nullptr);

    renderer = nullptr; // the renderer goes: libraries lose it
    EXPECT_EQ(spA->m_pkRenderer, nullptr);
    ASSERT_NE(Create(Windowed()), nullptr);
    // Both libraries were inserted under the previous renderer and are still in the factory, so
    // they are given the new one without being inserted again.
    EXPECT_EQ(spA->m_pkRenderer, renderer);
    EXPECT_EQ(spB->m_pkRenderer, renderer);
    Factory()->RemoveAllLibrariesImpl();
    EXPECT_EQ(Factory()->GetFirstLibrary(), nullptr);
}

TEST_F(ShaderRegistry, AssignedShadersAreEnteredOnceAndBestImplementationsUnderMinusOne)
{
    NiPointer<NotingShader> spGlass = new NotingShader("Glass", 2);
    // One call does three things, checked below: it enters the shader in the factory's table,
    // registers it with the renderer and sets it on the shape.
    EXPECT_TRUE(ShaderFactory::AssignShader(shape, spGlass));
    EXPECT_EQ(Factory()->FindShader("Glass", 2), spGlass);
    EXPECT_TRUE(Registered(spGlass));
    EXPECT_EQ(shape->GetShader(), spGlass);

    // Another shader under the same name and implementation is refused.
    NiPointer<NotingShader> spOther = new NotingShader("Glass", 2);
    NiPointer<NiTriShape> spSecond = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));
    EXPECT_FALSE(ShaderFactory::AssignShader(spSecond, spOther));
    // The refusal comes before the geometry is touched, so the shape is left with no shader rather
    // than with an unregistered one.
    EXPECT_EQ(spSecond->GetShader(), nullptr);

    NiPointer<NotingShader> spBest = new NotingShader("Metal", 5);
    // Set before assigning, because the flag decides the key the shader is entered under.
    spBest->SetBestImplementation(true);
    EXPECT_TRUE(ShaderFactory::AssignShader(spSecond, spBest));
    // The key is -1 as an unsigned number, in place of the shader's own 5, so a lookup with 5
    // finds nothing.
    EXPECT_EQ(Factory()->FindShader("Metal", 0xFFFFFFFFu), spBest);
    EXPECT_EQ(Factory()->FindShader("Metal", 5), nullptr);
}

TEST_F(ShaderRegistry, RegisteredShadersAreToldOfLossAndResetAndPurgedWithTheRenderer)
{
    NiPointer<NotingShader> aspShaders[3] = {new NotingShader("A"), new NotingShader("B"),
                                             new NotingShader("C")};
    // The same shape takes each shader in turn. A and B live on when they are replaced because the
    // array holds them.
    for (auto& sp : aspShaders)
        ASSERT_TRUE(ShaderFactory::AssignShader(shape, sp));
    ASSERT_EQ(renderer->GetRegisteredShaders().size(), 3u);
    EXPECT_EQ(renderer->GetRegisteredShaders().front(), aspShaders[2]); // newest first

    // Every shader hears of the loss before any hears of the reset, and both rounds run in list
    // order, which is newest first.
    ASSERT_TRUE(renderer->ResetDevice());
    EXPECT_EQ(g_kEvents, (std::vector<std::string>{"C lost", "B lost", "A lost", "C reset",
                                                   "B reset", "A reset"}));

    // Purged through the factory: every shader releases its device objects and is unbound.
    g_kEvents.clear();
    Factory()->PurgeRendererShaders();
    EXPECT_TRUE(renderer->GetRegisteredShaders().empty());
    EXPECT_EQ(g_kEvents.size(), 3u);
    for (auto& sp : aspShaders)
    {
        EXPECT_FALSE(sp->IsInitialized());
        EXPECT_EQ(sp->GetD3DRenderer(), nullptr);
    }
    // Restored: bound again, made again and registered again.
    g_kEvents.clear();
    Factory()->RestoreShaders();
    EXPECT_EQ(renderer->GetRegisteredShaders().size(), 3u);
    // Counts only the entries that end in "restore", so other calls logged along the way do not
    // matter.
    EXPECT_EQ(std::count_if(g_kEvents.begin(), g_kEvents.end(),
                            [](const std::string& k) { return k.ends_with("restore"); }),
              3);
    for (auto& sp : aspShaders)
    {
        EXPECT_TRUE(sp->IsInitialized());
        EXPECT_EQ(sp->GetD3DRenderer(), renderer);
    }

    // A shader not in the list is still unbound and still releases its objects.
    NiPointer<NotingShader> spLoose = new NotingShader("Loose");
    // Binds the shader to the renderer without entering it in the registered list.
    spLoose->SetD3DRenderer(renderer);
    g_kEvents.clear();
    renderer->PurgeD3DShader(spLoose);
    EXPECT_EQ(g_kEvents, std::vector<std::string>{"Loose release"});
    EXPECT_EQ(spLoose->GetD3DRenderer(), nullptr);
    // Purging the loose shader leaves the three listed ones registered.
    EXPECT_EQ(renderer->GetRegisteredShaders().size(), 3u);

    // The renderer's destruction purges the rest.
    g_kEvents.clear();
    // The shape goes first, but the array still holds all three shaders, so they are alive to note
    // their release when the renderer is destroyed.
    shape = nullptr;
    renderer = nullptr;
    // One call for each of the three listed shaders. The loose one was unbound above and adds
    // nothing.
    EXPECT_EQ(g_kEvents.size(), 3u);
}
