// The effect library: folders of effect files, the factory's file cache and recompilation,
// techniques gathered into shaders, the shader descriptions, device loss and reset, and the
// library's engine registration.
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectTechnique.h"
#include "engine/shaders/NiD3DXEffectTechniqueSet.h"
#include "engine/shaders/ShaderFileLoader.h"
#include "engine/shaders/ShaderInfo.h"
#include "engine/shaders/ShaderLibraryInfo.h"
#include "platform/d3dx9/D3DXEffect.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace effecttest;

namespace
{
// Fixture with two ways of filling library. Load goes through the creation entry point with a
// folder, while LoadFile builds the library by hand around one file taken from the factory. One of
// them has to run before Shader, which calls straight through library. The base TearDown lets go
// of the library before it shuts the effect library down.
class EffectLibrary : public EffectTest
{
protected:
    NiD3DXEffectShaderLib* Load(const char* pcFolder, bool bRecurse)
    {
        const std::string kFolder = EffectFixture(pcFolder);
        // The array holds a pointer into kFolder, so the string has to stay alive and unchanged
        // until the create call returns.
        const char* apcFolders[] = {kFolder.c_str()};
        ShaderLibraryBase* pkLibrary = nullptr;
        const bool bMade =
            NiD3DXEffectShaderLibClassCreate(renderer, 1, apcFolders, bRecurse, &pkLibrary);
        // The result and the out pointer have to agree on failure too, which lets a test that
        // expects no library call Load as well.
        EXPECT_EQ(bMade, pkLibrary != nullptr);
        // The smart pointer member holds the reference. What Load returns is a plain pointer that
        // is good for as long as library keeps the object.
        library = static_cast<NiD3DXEffectShaderLib*>(pkLibrary);
        return library;
    }

    // A library holding one fixture file loaded on the device.
    NiD3DXEffectFile* LoadFile(const char* pcName)
    {
        library = new NiD3DXEffectShaderLib;
        // The renderer has to be set before the file is requested. A file fetched without one is
        // merely reflected and has no effect object, and the tests that use LoadFile count on a
        // device-bound file.
        library->SetRenderer(renderer);
        NiD3DXEffectFile* pkFile = NiD3DXEffectFactory::GetOrLoad(EffectFixture(pcName).c_str());
        EXPECT_NE(pkFile, nullptr);
        // EXPECT_NE doesn't stop the function, so this check keeps a null file out of the list.
        // The null is still returned for the caller to assert on.
        if (pkFile)
        {
            EXPECT_TRUE(library->InsertEffectFile(pkFile));
        }
        return pkFile;
    }

    NiD3DXEffectShader* Shader(const char* pcName, uint32_t uiImplementation)
    {
        // The cast leaves null as null, so tests can compare the result with nullptr to show that
        // no shader was found.
        return static_cast<NiD3DXEffectShader*>(
            library->GetShader(renderer, pcName, uiImplementation));
    }
};
} // namespace

TEST_F(EffectLibrary, AFolderLoadsItsEffectFilesAndHandsOutShadersByName)
{
    ASSERT_NE(Load("lib", false), nullptr);
    EXPECT_EQ(library->GetFileCount(), 1u) << "First.FX only: .fxo is skipped, Broken.fx fails";
    // A file that fails to compile is reported but doesn't fail the folder: the library exists and
    // still holds the good file.
    EXPECT_TRUE(Reported("Failed to compile D3D Effect using Temp Device:"));
    EXPECT_STREQ(library->GetName(), "NiD3DXEffectShaderLib");

    NiD3DXEffectShader* pkRed0 = Shader("Red", 0);
    NiD3DXEffectShader* pkRed1 = Shader("Red", 1);
    ASSERT_NE(pkRed0, nullptr);
    ASSERT_NE(pkRed1, nullptr);
    EXPECT_NE(pkRed0, pkRed1);
    EXPECT_EQ(pkRed1->GetEffectImplementation(), 1u);
    EXPECT_EQ(Shader("Red", 0), pkRed0) << "a technique's shader is made once";
    EXPECT_STREQ(pkRed0->GetName(), "Red");
    ASSERT_NE(Shader("Loose", 0), nullptr) << "a technique without shadername is its own shader";
    EXPECT_EQ(Shader("Deep", 0), nullptr) << "sub-folders only with recursion";
    EXPECT_EQ(Shader("Nothing", 0), nullptr);

    ShaderLibraryInfo* pkDesc = library->GetShaderLibraryDesc();
    ASSERT_NE(pkDesc, nullptr);
    // Three shaders were handed out above but there are two descriptions. Red 0 and Red 1 are
    // implementations of one entry, and Loose is the other.
    EXPECT_EQ(pkDesc->GetShaderInfoCount(), 2u);
    ASSERT_NE(pkDesc->FindShaderInfo("Red"), nullptr);
    EXPECT_EQ(pkDesc->FindShaderInfo("Red")->GetImplementationCount(), 2u);
    EXPECT_TRUE(pkDesc->IsDX9());
}

TEST_F(EffectLibrary, RecursionFindsSubFoldersAndAnEmptyFolderMakesNoLibrary)
{
    ASSERT_NE(Load("lib", true), nullptr);
    EXPECT_EQ(library->GetFileCount(), 2u);
    EXPECT_NE(Shader("Deep", 0), nullptr);

    std::vector<std::string> kPaths;
    // The search goes by file name and compiles nothing, so Broken.fx counts here: the 2 files
    // that loaded above plus the broken one make 3.
    EXPECT_EQ(ShaderFileLoader::FindFiles(EffectFixture("lib") + "/", ".fx", true, kPaths), 3u)
        << "a trailing separator finds the same files; every case of the extension matches";
    EXPECT_EQ(ShaderFileLoader::FindFiles("", ".FX", true, kPaths), 0u);

    library = nullptr;
    // Load itself checks that the call returned false with a null pointer, so this line covers
    // both signs of failure.
    EXPECT_EQ(Load("lib/sub/none", false), nullptr);
    // The non-null start value is never dereferenced. It makes the null check below meaningful,
    // since a pointer that began as null would pass even if the call left it untouched.
    ShaderLibraryBase* pkLibrary = reinterpret_cast<ShaderLibraryBase*>(0x1);
    const std::string kFolder = EffectFixture("lib");
    const char* apcFolders[] = {kFolder.c_str()};
    EXPECT_FALSE(NiD3DXEffectShaderLibClassCreate(nullptr, 1, apcFolders, false, &pkLibrary));
    EXPECT_EQ(pkLibrary, nullptr) << "no renderer, no library";
}

TEST_F(EffectLibrary, TechniquesGatherIntoSetsByShaderNameAndImplementation)
{
    NiD3DXEffectFile* pkFile = LoadFile("Sets.fx");
    ASSERT_NE(pkFile, nullptr);
    ASSERT_TRUE(pkFile->IsDeviceBound());
    EXPECT_EQ(pkFile->GetTechniqueSetCount(), 4u); // Surface, Plain, Other, SoftOnly
    NiD3DXEffectTechniqueSet* pkSurface = pkFile->FindTechniqueSet("Surface");
    ASSERT_NE(pkSurface, nullptr);
    // GetTechnique takes the implementation number, not the position in the file: within Surface,
    // 0 is Lit and 1 is Cheap.
    EXPECT_STREQ(pkSurface->GetTechnique(0)->GetTechniqueName(), "Lit");
    EXPECT_STREQ(pkSurface->GetTechnique(1)->GetTechniqueName(), "Cheap");
    EXPECT_STREQ(pkFile->FindTechniqueSet("Other")->GetTechnique(0)->GetTechniqueName(), "Second")
        << "a duplicate implementation replaces the earlier technique";

    NiD3DXEffectTechnique* pkLit = pkSurface->GetTechnique(0);
    EXPECT_EQ(pkLit->GetRequirements()->GetBinormalTangentMethod(), 4096u) << "\"vav\"";
    EXPECT_EQ(pkSurface->GetTechnique(1)->GetRequirements()->GetBinormalTangentMethod(), 8192u);
    EXPECT_EQ(pkLit->GetRequirements()->GetMaxUserVersion(), 3u);
    EXPECT_EQ(pkLit->GetRequirements()->GetBonesPerPartition(), 20u);
    EXPECT_TRUE(pkLit->GetUsesNiRenderState());
    EXPECT_EQ(pkLit->GetPassCount(), 2u);
    EXPECT_FALSE(pkLit->AnyPassHasVertexShader());
    // Neither of the two passes has a vertex shader, so both questions, whether one has it and
    // whether both have it, are answered with false.
    EXPECT_TRUE(pkLit->AllPassesHaveVertexShader() == false);
    // The parameters each technique reads; a parameter no technique reads is gone.
    ASSERT_EQ(pkLit->GetParameters().size(), 2u);
    EXPECT_STREQ(pkLit->GetParameters()[0]->GetName(), "Tint");
    EXPECT_STREQ(pkLit->GetParameters()[1]->GetName(), "Gloss");
    EXPECT_EQ(pkFile->FindParameter("NeverUsed"), nullptr);
    // The list belongs to the technique, not to the file: Cheap reads nothing although Lit, in the
    // same set, reads two parameters.
    EXPECT_TRUE(pkSurface->GetTechnique(1)->GetParameters().empty());

    // The attribute table matters for this first call, which builds the description. The last line
    // of the test passes null instead and gets the same object back.
    ShaderInfo* pkInfo = pkSurface->GetShaderDesc(pkFile->GetAttributeTable());
    ASSERT_NE(pkInfo, nullptr);
    EXPECT_EQ(pkInfo->GetName(), "Surface");
    EXPECT_EQ(pkInfo->GetDescription(), "Two passes");
    EXPECT_EQ(pkInfo->GetImplementationCount(), 2u);
    // Lit reads two parameters, yet 3 attributes are listed, because the table belongs to the
    // whole file and not to one technique.
    EXPECT_EQ(pkInfo->GetAttributeCount(), 3u) << "every tunable value of the file";
    EXPECT_EQ(pkInfo->GetMinUserVersion(), 0u);
    EXPECT_EQ(pkInfo->GetMaxUserVersion(), 3u);
    ASSERT_NE(pkInfo->GetImplementationInfo(1), nullptr);
    EXPECT_EQ(pkInfo->GetImplementationInfo(1)->GetName(), "Cheap");
    EXPECT_EQ(pkSurface->GetShaderDesc(nullptr), pkInfo) << "built once";
}

TEST_F(EffectLibrary, ShadersAreFoundBySetNameImplementationOrTheBestThatValidates)
{
    ASSERT_NE(LoadFile("Sets.fx"), nullptr);
    // "Surface" names only a technique set, never a technique.
    NiD3DXEffectShader* pkCheap = Shader("Surface", 1);
    ASSERT_NE(pkCheap, nullptr);
    EXPECT_STREQ(pkCheap->GetTechnique()->GetTechniqueName(), "Cheap");
    // The set has implementations 0 and 1, so 5 matches neither and the lookup falls back to the
    // best technique that validates. That is Lit, and the shader is filed under 0xFFFFFFFF rather
    // than under 5.
    NiD3DXEffectShader* pkBest = Shader("Surface", 5);
    ASSERT_NE(pkBest, nullptr);
    EXPECT_STREQ(pkBest->GetTechnique()->GetTechniqueName(), "Lit");
    EXPECT_EQ(pkBest->GetImplementation(), 0xFFFFFFFFu) << "the best implementation is -1";
    // Asking for the best outright gives the object that the fallback made, so the two routes
    // share one shader.
    EXPECT_EQ(Shader("Surface", 0xFFFFFFFFu), pkBest);
    ASSERT_NE(Shader("Plain", 0), nullptr);
    EXPECT_STREQ(Shader("Plain", 0)->GetName(), "Plain");

    // Software vertex processing on a pure hardware device: no shader, and the mode is as it was.
    const bool bSoftware = renderer->GetRenderStateManager()->GetSoftwareVertexProcessing();
    // The set itself is parsed and counted with the file's four. It is the lookup that turns the
    // technique down.
    EXPECT_EQ(Shader("SoftOnly", 0), nullptr);
    EXPECT_EQ(renderer->GetRenderStateManager()->GetSoftwareVertexProcessing(), bSoftware);
}

TEST_F(EffectLibrary, TheFactoryKeepsOneFilePerPathAndReportsWhatItCannotLoad)
{
    NiD3DXEffectFile* pkFile = LoadFile("Sets.fx");
    // The cache returns the same object for the same path, so callers share one file and a change
    // to it is seen by each of them.
    EXPECT_EQ(NiD3DXEffectFactory::GetOrLoad(EffectFixture("Sets.fx").c_str()), pkFile);
    EXPECT_FALSE(library->InsertEffectFile(pkFile)) << "already in the list";
    EXPECT_EQ(library->GetFileCount(), 1u);

    // The two messages below tell the failures apart: a folder that doesn't exist, then an
    // existing file with the wrong extension. Reported searches what has been collected since
    // SetUp, so each text has to be distinct.
    EXPECT_EQ(NiD3DXEffectFactory::GetOrLoad("missing\\Nowhere.fx"), nullptr);
    EXPECT_TRUE(Reported("Invalid or no D3D Effect directory\n"));
    EXPECT_EQ(NiD3DXEffectFactory::GetOrLoad(EffectFixture("lib/Compiled.fxo").c_str()), nullptr);
    EXPECT_TRUE(Reported("Invalid D3D Effect file "));
    EXPECT_EQ(NiD3DXEffectFactory::GetOrLoad(""), nullptr);

    // A folder to look in: the file name is found there whatever folder the path names.
    NiD3DXEffectFactory::SetEffectFolder(EffectFixture("lib").c_str());
    // The folder "elsewhere" is ignored and First.FX is found under lib. A name absent there gives
    // the "not found" message below instead of the one about the directory.
    NiD3DXEffectFile* pkMoved = NiD3DXEffectFactory::GetOrLoad("elsewhere\\First.FX");
    ASSERT_NE(pkMoved, nullptr);
    EXPECT_TRUE(library->InsertEffectFile(pkMoved));
    EXPECT_EQ(NiD3DXEffectFactory::GetOrLoad("elsewhere\\Absent.fx"), nullptr);
    EXPECT_TRUE(Reported("D3D Effect file not found elsewhere\\Absent.fx\n"));
}

TEST_F(EffectLibrary, FilesReadWithoutADeviceAreRecompiledForTheFirstShader)
{
    // No renderer yet: the file is only reflected.
    NiD3DXEffectFile* pkFile = NiD3DXEffectFactory::GetOrLoad(EffectFixture("Sets.fx").c_str());
    ASSERT_NE(pkFile, nullptr);
    // Reflection leaves no effect object, yet the file counts as parsed and shows the same four
    // technique sets as a device-bound one.
    EXPECT_EQ(pkFile->GetEffect(), nullptr);
    EXPECT_TRUE(pkFile->IsParsed());
    EXPECT_EQ(pkFile->GetTechniqueSetCount(), 4u);
    // SetRenderer is deliberately not called here. The renderer first arrives as an argument of
    // GetShader, inside Shader.
    library = new NiD3DXEffectShaderLib;
    ASSERT_TRUE(library->InsertEffectFile(pkFile));

    NiD3DXEffectShader* pkShader = Shader("Surface", 0);
    ASSERT_NE(pkShader, nullptr);
    // The recompilation happens inside the existing file object, so pkFile, taken before there was
    // a device, stays valid and is now bound.
    EXPECT_TRUE(pkFile->IsDeviceBound());
    ASSERT_TRUE(pkShader->Initialize(renderer));
    EXPECT_NE(pkShader->GetEffectInterface(), nullptr);
    EXPECT_NE(pkShader->GetTechniqueHandle(), nullptr);

    // Released, the shader recompiles its file on the next initialisation.
    pkShader->ReleaseDeviceObjects();
    EXPECT_EQ(pkFile->GetEffect(), nullptr);
    // A technique handle belongs to the effect it was taken from, so it is dropped along with the
    // effect and fetched again by the next Initialize.
    EXPECT_EQ(pkShader->GetTechniqueHandle(), nullptr);
    ASSERT_TRUE(pkShader->Initialize(renderer));
    EXPECT_TRUE(pkFile->IsDeviceBound());
    EXPECT_NE(pkShader->GetTechniqueHandle(), nullptr);
}

TEST_F(EffectLibrary, EachResetReachesAnEffectOnceHoweverManyShadersShareIt)
{
    ASSERT_NE(LoadFile("Sets.fx"), nullptr);
    NiD3DXEffectShader* pkA = Shader("Surface", 0);
    NiD3DXEffectShader* pkB = Shader("Surface", 1);
    ASSERT_TRUE(pkA && pkB);
    ASSERT_TRUE(pkA->Initialize(renderer));
    ASSERT_TRUE(pkB->Initialize(renderer));
    platform::ID3DXEffect* pkEffect = pkA->GetEffectInterface();
    ASSERT_EQ(pkEffect, pkB->GetEffectInterface());
    // Probes whether the effect is usable by trying to begin it. A successful Begin is paired with
    // End at once, otherwise the effect would stay begun and spoil the next probe.
    auto Begins = [&]()
    {
        uint32_t uiPasses = 0;
        const bool bBegun = platform::SUCCEEDED(pkEffect->Begin(&uiPasses, 0));
        if (bBegun)
            pkEffect->End();
        return bBegun;
    };
    EXPECT_TRUE(Begins());
    // Both shaders are told, although they share one effect. The first call passes the loss on,
    // and the second finds this reset count already handled.
    pkA->HandleDeviceLost();
    pkB->HandleDeviceLost();
    EXPECT_FALSE(Begins()) << "lost";
    pkA->HandleDeviceReset();
    pkB->HandleDeviceReset();
    EXPECT_TRUE(Begins());
    // The same reset count again reaches no effect: it stays usable.
    pkB->HandleDeviceLost();
    // Had that loss been passed on, Begin would fail here as it did after the first one.
    EXPECT_TRUE(Begins());
}

TEST_F(EffectLibrary, ShadersAssignedToGeometrySurviveTwoDeviceResets)
{
    ASSERT_NE(LoadFile("Sets.fx"), nullptr);
    NiD3DXEffectShader* pkA = Shader("Surface", 0);
    NiD3DXEffectShader* pkB = Shader("Surface", 1);
    ASSERT_TRUE(pkA && pkB);
    ASSERT_TRUE(pkA->Initialize(renderer));
    ASSERT_TRUE(pkB->Initialize(renderer));
    // The renderer tells both of every loss and reset.
    renderer->RegisterD3DShader(pkA);
    renderer->RegisterD3DShader(pkB);
    platform::ID3DXEffect* pkEffect = pkA->GetEffectInterface();
    // One round would also pass if the shaders merely remembered that a reset had once been
    // handled. The second shows that each new reset is passed on to the effect again.
    for (int iReset = 0; iReset < 2; ++iReset)
    {
        ASSERT_TRUE(renderer->ResetDevice()) << iReset;
        uint32_t uiPasses = 0;
        // Asserted so that End is not called on an effect that was never begun.
        ASSERT_TRUE(platform::SUCCEEDED(pkEffect->Begin(&uiPasses, 0))) << "reset " << iReset;
        pkEffect->End();
        EXPECT_EQ(uiPasses, 2u);
        EXPECT_EQ(pkA->GetEffectInterface(), pkEffect) << "the effect survived: no recompiling";
    }
    // The registrations made by hand are undone by hand, before TearDown drops the library.
    renderer->ForgetD3DShader(pkA);
    renderer->ForgetD3DShader(pkB);
}

TEST_F(EffectLibrary, ShutDownFreesTheFactoryAndRunsOnceHoweverOftenRegistered)
{
    // The result tells whether the library was already initialised, not whether the call worked:
    // true here, and false at the end of the test, where the call really does the work.
    EXPECT_TRUE(NiD3DXEffectShaderLibInitialize()) << "already initialised by the fixture";
    EXPECT_TRUE(IsNiD3DXEffectShaderLibInitialized());
    // Loading a file brings the factory into being. Without it, the null check after the shut-down
    // would prove nothing.
    ASSERT_NE(LoadFile("Sets.fx"), nullptr);
    EXPECT_NE(NiD3DXEffectFactory::GetExisting(), nullptr);
    library = nullptr; // the files go with their library
    NiD3DXEffectShaderLibShutdown();
    EXPECT_FALSE(IsNiD3DXEffectShaderLibInitialized());
    EXPECT_EQ(NiD3DXEffectFactory::GetExisting(), nullptr);
    EXPECT_EQ(NiD3DXEffectFactory::GetDevice(), nullptr);
    EXPECT_EQ(NiD3DXEffectParameter::GetBoneScratchCapacity(), 0u);
    NiD3DXEffectShaderLibShutdown(); // a second shut-down does nothing
    // This leaves the library initialised again, and the shut-down in TearDown balances it.
    EXPECT_FALSE(NiD3DXEffectShaderLibInitialize());
}

// Needs no fixture, because it reads the program's source as text and compares the positions of
// the calls without running them.
TEST(EffectLibraryEntry, TheProgramRegistersTheEngineLibrariesInTableOrder)
{
    std::ifstream kMain(std::string(TAMBER_SOURCE_DIR) + "/game/main.cpp");
    ASSERT_TRUE(kMain.good());
    std::stringstream kText;
    kText << kMain.rdbuf();
    const std::string kSource = kText.str();
    const char* apcOrder[] = {
        "RegisterNiAnimationLibrary();",  "RegisterNiParticleLibrary();",
        "RegisterCollisionLibrary();",    "RegisterNiDX9Library();",
        "RegisterNSBShaderLibLibrary();", "RegisterNiD3DXEffectShaderLibLibrary();",
        "InitializeEngineLibraries();"};
    size_t uiLast = 0;
    for (const char* pcCall : apcOrder)
    {
        // This finds the first occurrence in the text, comments included. The "();" in each string
        // keeps a bare mention of the name from matching.
        const size_t uiAt = kSource.find(pcCall);
        // Has to come before the order check: npos is the largest size_t, so a missing call would
        // pass as being later than the one before it.
        ASSERT_NE(uiAt, std::string::npos) << pcCall;
        EXPECT_GT(uiAt, uiLast) << pcCall << " out of order";
        uiLast = uiAt;
    }
}
