// The binary shader library: the shader-file finder, loading a folder of ".NSB" files into a
// library, choosing and building Direct3D shaders from descriptions, the built shader at run
// time and the library's registration.
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/SpatialTransform.h"
#include "engine/shaders/NSBShaderLib.h"
#include "engine/shaders/NSBShaderLibLibrary.h"
#include "engine/shaders/NiBinaryShader.h"
#include "engine/shaders/NiD3DTimeSyncController.h"
#include "engine/shaders/ShaderFileLoader.h"
#include "engine/shaders/tests/NSBTestSupport.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using nsbtest::NSBTest;
using nsbtest::Reports;
namespace fs = std::filesystem;

namespace
{
// Follows shader files from a folder on disk to a Direct3D shader that can run. ShaderFileLoader
// finds the files, NSBShaderLibClassCreate loads them into a library, and GetD3DShader picks an
// implementation the renderer can use and builds a NiBinaryShader from it. LibraryFolder gives a
// test a scratch folder that disappears with it, and MakeShader a small description to save or
// build. The NSBTest cases need Create to succeed before they build anything. The factory callback
// and the engine library registry are global, so a test that changes them puts them back.
class LibraryFolder
{
public:
    LibraryFolder()
    {
        // mkdtemp replaces the six X's in place, so it needs a writable array and not a literal.
        char acTemplate[] = "/tmp/nsblib.XXXXXX";
        m_kPath = mkdtemp(acTemplate);
    }
    ~LibraryFolder() { fs::remove_all(m_kPath); }
    // With an empty name the result still ends in a slash; the finder test relies on this to get
    // both spellings of a folder.
    std::string Path(const std::string& kName = "") const { return m_kPath + "/" + kName; }
    // Makes an empty file and whatever parent folders it needs. That is enough for the finder,
    // which the tests check on names alone.
    void Touch(const std::string& kName) const
    {
        fs::create_directories(fs::path(Path(kName)).parent_path());
        std::FILE* pkFile = std::fopen(Path(kName).c_str(), "wb");
        std::fclose(pkFile);
    }

private:
    std::string m_kPath;
};

// A shader with one implementation of the given versions and one pass.
NSBShader* MakeShader(const char* pcName, uint32_t uiPixel = 0, uint32_t uiVertex = 0)
{
    // Returned as a plain pointer; callers put it into an NSBShaderPtr at once, which then keeps
    // it alive.
    NSBShader* pkShader = new NSBShader;
    pkShader->SetName(pcName);
    NSBShaderImplementation* pkImpl = pkShader->GetImplementation("Only", true, 0);
    // A version of 0, the default, asks for nothing. Other values use the Direct3D form, such as
    // 0xFFFF0101 for pixel shader 1.1 and 0xFFFE0101 for vertex shader 1.1.
    pkImpl->GetRequirements()->SetPSVersion(uiPixel);
    pkImpl->GetRequirements()->SetVSVersion(uiVertex);
    pkImpl->GetPass(0, true)->SetName("P");
    return pkShader;
}

// Class-create callback for the shader factory. It answers to one library name and returns false
// for others without touching ppkLibrary.
bool CreateOnlyNsbLibrary(const char* pcLibraryName, NiRenderer* pkRenderer, uint32_t uiCount,
                   const char* const* ppcFolders, bool bRecurse, ShaderLibraryBase** ppkLibrary)
{
    if (std::string(pcLibraryName) != "NSBShaderLib")
        return false;
    return NSBShaderLibClassCreate(pkRenderer, uiCount, ppcFolders, bRecurse, ppkLibrary);
}

// Walks the object's linked list of controllers; an object without any gives 0.
uint32_t ControllerCount(NiObjectNET& kObject)
{
    uint32_t uiCount = 0;
    for (NiTimeController* pk = kObject.GetControllers(); pk; pk = pk->GetNext())
        ++uiCount;
    return uiCount;
}
} // namespace

TEST(ShaderFileLoader, FindsFilesByExtensionInAnyCase)
{
    LibraryFolder kFolder;
    kFolder.Touch("a.nsb");
    kFolder.Touch("B.NSB");
    kFolder.Touch("c.nsf");
    kFolder.Touch("sub/d.Nsb");
    kFolder.Touch("sub/deeper/e.nsb");
    std::vector<std::string> kFiles;
    const std::string kBase = kFolder.Path("");
    // The same folder without its final slash, since the finder treats the two spellings
    // differently when it builds paths.
    const std::string kNoSlash = kBase.substr(0, kBase.size() - 1);

    // "a.nsb" and "B.NSB" match; "c.nsf" does not, and the subfolder is left out without
    // recursion. The return value counts this call's finds, while kFiles keeps growing: three
    // calls of 2 leave 6 entries.
    EXPECT_EQ(ShaderFileLoader::FindFiles(kNoSlash, ".NSB", false, kFiles), 2u);
    EXPECT_EQ(ShaderFileLoader::FindFiles(kBase, ".nsb", false, kFiles), 2u);
    EXPECT_EQ(ShaderFileLoader::FindFiles(kNoSlash + "\\", ".NSB", false, kFiles), 2u);
    ASSERT_EQ(kFiles.size(), 6u);
    // In name order (bytes).
    EXPECT_EQ(kFiles[0], kNoSlash + "\\B.NSB");
    // Upper-case letters come before lower-case ones in byte order, so "B.NSB" precedes "a.nsb".
    EXPECT_EQ(kFiles[1], kNoSlash + "\\a.nsb");
    // A folder that already ends in a slash is used as it stands; the first call, without one, had
    // a backslash added.
    EXPECT_EQ(kFiles[2], kBase + "B.NSB");

    kFiles.clear();
    // Recursion adds "sub/d.Nsb" and "sub/deeper/e.nsb" to the two files at the top.
    EXPECT_EQ(ShaderFileLoader::FindFiles(kNoSlash, ".NSB", true, kFiles), 4u);
    ASSERT_EQ(kFiles.size(), 4u);
    EXPECT_EQ(kFiles[2], kNoSlash + "\\sub\\d.Nsb");
    EXPECT_EQ(kFiles[3], kNoSlash + "\\sub\\deeper\\e.nsb"); // depth first
    // An empty folder, an empty extension or a folder that does not exist finds nothing and is no
    // error.
    EXPECT_EQ(ShaderFileLoader::FindFiles("", ".NSB", true, kFiles), 0u);
    EXPECT_EQ(ShaderFileLoader::FindFiles(kBase, "", true, kFiles), 0u);
    EXPECT_EQ(ShaderFileLoader::FindFiles(kBase + "missing", ".NSB", true, kFiles), 0u);
    // The extension has to end the path: ".nsbx" goes on after it, and in "dir.nsb\\x" it belongs
    // to the folder.
    EXPECT_FALSE(ShaderFileLoader::AddFileIfMatching("x.nsbx", ".NSB", kFiles));
    EXPECT_FALSE(ShaderFileLoader::AddFileIfMatching("dir.nsb\\x", ".NSB", kFiles));

    // A folder path of any length.
    const std::string kLong = kBase + std::string(200, 'l') + "/" + std::string(200, 'm');
    fs::create_directories(kLong);
    // kLong already starts with the base folder and Touch puts it in front again, so it is cut off
    // here.
    kFolder.Touch(kLong.substr(kBase.size()) + "/long.nsb");
    kFiles.clear();
    EXPECT_EQ(ShaderFileLoader::FindFiles(kLong, ".NSB", false, kFiles), 1u);
}

TEST_F(NSBTest, FolderOfShaderFilesBecomesALibrary)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    LibraryFolder kFolder;
    // The temporary NSBShaderPtr keeps the new shader alive for the call to Save and frees it
    // afterwards.
    ASSERT_TRUE(
        NSBShaderPtr(MakeShader("Water", 0xFFFF0101, 0xFFFE0101))->Save(kFolder.Path("Water.nsb")));
    fs::create_directory(kFolder.Path("sub"));
    // The upper-case extension and the subfolder make this file depend on both the case-blind
    // match and recursion.
    ASSERT_TRUE(NSBShaderPtr(MakeShader("Rock", 0xFFFF0200))->Save(kFolder.Path("sub/Rock.NSB")));
    // A second file whose stored name is taken, and a damaged one.
    ASSERT_TRUE(NSBShaderPtr(MakeShader("Water"))->Save(kFolder.Path("Zwater.nsb")));
    std::FILE* pkBad = std::fopen(kFolder.Path("Broken.nsb").c_str(), "wb");
    // fputs stops at the zero byte, so the file holds three letters, less than the header of a
    // shader file.
    std::fputs("nsb\0garbage", pkBad);
    std::fclose(pkBad);

    ShaderFactory* pkFactory = ShaderFactory::GetInstance();
    ASSERT_NE(pkFactory, nullptr);
    // Has to be set before the load below, since the factory makes the library through this
    // callback.
    ASSERT_TRUE(ShaderFactory::SetClassCreateCallback(&CreateOnlyNsbLibrary));
    // The same folder twice: each file is loaded once.
    const std::string kPath = kFolder.Path("");
    const char* const apcFolders[] = {kPath.c_str(), kPath.c_str()};
    ASSERT_TRUE(LoadAndRegisterShaderLibrary("NSBShaderLib", 2, apcFolders, true));
    // The cast relies on CreateOnlyNsbLibrary, which makes nothing but an NSBShaderLib under this
    // name.
    auto* pkLibrary = static_cast<NSBShaderLib*>(pkFactory->FindLibrary("NSBShaderLib"));
    ASSERT_NE(pkLibrary, nullptr);
    // Water and Rock. The second Water and the damaged file are left out without failing the whole
    // load.
    EXPECT_EQ(pkLibrary->GetShaderCount(), 2u);
    EXPECT_EQ(pkLibrary->GetD3DRenderer(), renderer);
    EXPECT_NE(pkLibrary->FindShader("Rock"), nullptr);
    // Unlike file extensions, shader names are compared with their case.
    EXPECT_EQ(pkLibrary->FindShader("water"), nullptr);
    NSBShaderPtr spDuplicate = MakeShader("Water");
    // spDuplicate still owns the refused shader, so the test frees it.
    EXPECT_FALSE(pkLibrary->InsertShader(spDuplicate));
    EXPECT_FALSE(pkLibrary->InsertShader(nullptr));
    EXPECT_EQ(pkLibrary->GetShaderCount(), 2u);

    ShaderLibraryInfo* pkDesc = pkLibrary->GetShaderLibraryDesc();
    ASSERT_NE(pkDesc, nullptr);
    EXPECT_EQ(pkDesc->GetShaderInfoCount(), 2u);
    EXPECT_NE(pkDesc->FindShaderInfo("Water"), nullptr);
    // The range covers the shaders in the library: Water asks for pixel shader 1.1 and Rock for
    // 2.0.
    EXPECT_EQ(pkDesc->GetMinPixelShaderVersion(), 0xFFFF0101u);
    EXPECT_EQ(pkDesc->GetMaxPixelShaderVersion(), 0xFFFF0200u);

    // The factory hands the shaders out by name; case matters.
    NiPointer<NiShader> spWater = pkFactory->RetrieveShader("Water", 0, false);
    ASSERT_NE(spWater, nullptr);
    EXPECT_TRUE(NiIsKindOf(NiBinaryShader, static_cast<NiShader*>(spWater)));
    EXPECT_STREQ(spWater->GetName(), "Water");
    EXPECT_EQ(pkLibrary->GetShader(renderer, "water", 0), nullptr);
    EXPECT_EQ(pkLibrary->GetShader(renderer, "Nope", 0), nullptr);
    // The test's own reference goes before the factory drops its shaders and libraries.
    spWater = nullptr;
    ShaderFactory::RemoveAllShaders();
    ShaderFactory::RemoveAllLibraries();

    // Folders without binary shaders give no library.
    LibraryFolder kEmpty;
    const std::string kEmptyPath = kEmpty.Path("");
    const char* const apcEmpty[] = {kEmptyPath.c_str()};
    // pkNone starts out pointing at a real library, so finding it null afterwards shows that the
    // failing call cleared it.
    NiPointer<NSBShaderLib> spDummy = new NSBShaderLib;
    ShaderLibraryBase* pkNone = spDummy;
    EXPECT_FALSE(NSBShaderLibClassCreate(renderer, 1, apcEmpty, true, &pkNone));
    EXPECT_EQ(pkNone, nullptr);
    // Put back because the callback is global.
    ShaderFactory::SetClassCreateCallback(nullptr);
}

TEST_F(NSBTest, ImplementationsAreChosenForTheDevice)
{
    // The device is given shader model 2.0 before the renderer is made, so that the choices below
    // are measured against these versions.
    Hal().caps.PixelShaderVersion = platform::D3DPS_VERSION(2, 0);
    Hal().caps.VertexShaderVersion = platform::D3DVS_VERSION(2, 0);
    Redescribe();
    ShaderFactory::SetErrorCallback(&nsbtest::RecordReport); // the new factory's
    NiDX9Renderer::CreationArguments kArgs = Windowed();
    // Mixed vertex processing is what lets the window allow software processing, on which VS3 and
    // Soft depend further down.
    kArgs.m_uiDeviceType = NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX;
    ASSERT_NE(Create(kArgs), nullptr) << NiDX9Renderer::GetLastErrorString();
    const NSBShader::HardwareWindow kWindow = NSBShader::MakeHardwareWindow(renderer);
    EXPECT_TRUE(kWindow.m_bSoftwareVP);
    EXPECT_EQ(kWindow.m_uiPlatform, 2u);

    NSBShaderPtr spShader = new NSBShader;
    spShader->SetName("Pick");
    NSBShaderImplementation* pkVS3 = spShader->GetImplementation("VS3", true, 0);
    pkVS3->GetRequirements()->SetVSVersion(0xFFFE0300);
    NSBShaderImplementation* pkXbox = spShader->GetImplementation("Xbox", true, 1);
    // The window's platform is 2, so an implementation that asks for 4 is refused.
    pkXbox->GetRequirements()->SetPlatformFlags(4);
    NSBShaderImplementation* pkPS3 = spShader->GetImplementation("PS3", true, 2);
    pkPS3->GetRequirements()->SetPSVersion(0xFFFF0300);
    NSBShaderImplementation* pkExact = spShader->GetImplementation("Exact", true, 3);
    // Both versions equal the device's, which gives the higher result, 2, below.
    pkExact->GetRequirements()->SetPSVersion(0xFFFF0200);
    pkExact->GetRequirements()->SetVSVersion(0xFFFE0200);
    NSBShaderImplementation* pkAny = spShader->GetImplementation("Any", true, 4);
    NSBShaderImplementation* pkSoft = spShader->GetImplementation("Soft", true, 5);
    pkSoft->GetRequirements()->SetSoftwareVPRequired(true);

    // The result is 0 for an implementation that cannot be used, 1 for one that can and 2 when its
    // versions match the device exactly. Null counts as not usable.
    EXPECT_EQ(NSBShader::IsImplementationValid(nullptr, kWindow), 0u);
    EXPECT_EQ(NSBShader::IsImplementationValid(pkVS3, kWindow), 0u); // no fallback allowed
    EXPECT_EQ(NSBShader::IsImplementationValid(pkXbox, kWindow), 0u);
    EXPECT_EQ(NSBShader::IsImplementationValid(pkPS3, kWindow), 0u);
    EXPECT_EQ(NSBShader::IsImplementationValid(pkExact, kWindow), 2u);
    EXPECT_EQ(NSBShader::IsImplementationValid(pkAny, kWindow), 1u);
    EXPECT_EQ(NSBShader::IsImplementationValid(pkSoft, kWindow), 1u);
    EXPECT_TRUE(pkSoft->GetSoftwareVP());
    // Vertex shader 3.0 is beyond the device's 2.0. Once fallback is allowed, the same
    // implementation passes with 1 and is marked as software-processed.
    pkVS3->GetRequirements()->SetSoftwareVPFallback(true);
    EXPECT_EQ(NSBShader::IsImplementationValid(pkVS3, kWindow), 1u);
    EXPECT_TRUE(pkVS3->GetSoftwareVP());

    // The best: the first usable in slot order.
    EXPECT_EQ(spShader->FindBestImplementation(renderer), pkVS3);

    // A requested implementation that cannot run gives the best one, under the requested
    // number; one beyond the slots too.
    for (uint32_t uiRequest : {1u, 40u, 0xFFFFFFFFu})
    {
        NiBinaryShaderPtr spBuilt = spShader->GetD3DShader(renderer, uiRequest);
        ASSERT_NE(spBuilt, nullptr) << uiRequest;
        // The built shader reports the number that was asked for, not the slot of the
        // implementation it was built from.
        EXPECT_EQ(spBuilt->GetImplementation(), uiRequest);
    }
    // The software-processed implementation makes its passes software-processed.
    pkVS3->GetPass(0, true);
    NiBinaryShaderPtr spSoftware = spShader->GetD3DShader(renderer, 0);
    ASSERT_NE(spSoftware, nullptr);
    EXPECT_TRUE(spSoftware->GetPass(0)->GetSoftwareVertexProcessing());
    // Building also marks the pass in the description, not just the one in the built shader.
    EXPECT_TRUE(pkVS3->GetPass(0, false)->GetSoftwareVertexProcessing());

    // Nothing usable: reported, null.
    NSBShaderPtr spNone = new NSBShader;
    spNone->SetName("None");
    spNone->GetImplementation("PS3", true, 0)->GetRequirements()->SetPSVersion(0xFFFF0300);
    // Cleared so that the single report expected below must come from this build.
    Reports().clear();
    EXPECT_EQ(spNone->GetD3DShader(renderer, 0xFFFFFFFF), nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].m_kMessage, "* ERROR: Unable to find usable implementation for None\n");
    EXPECT_EQ(Reports()[0].m_uiCode2, 0u);
}

TEST_F(NSBTest, DescriptionsFillTheBuiltShader)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    NSBShaderPtr spShader = new NSBShader;
    spShader->SetName("Full");
    // Scales x and y by 2, so the first element tells this matrix from an identity when the
    // stage's matrix is checked.
    const float afMatrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    spShader->GetGlobalAttributeList()->AddAttribDesc_Matrix4("TexMatrix", "", true, afMatrix);
    NSBUserDefinedDataSetPtr spSet = new NSBUserDefinedDataSet;
    spShader->SetUserDefinedDataSet(spSet);
    NSBPackingDef* pkPack = spShader->GetPackingDef("Pack", true);
    pkPack->AddPackingEntry(0, 0, 0, 2, 0, 0, 0);
    NSBShaderImplementation* pkImpl = spShader->GetImplementation("Main", true, 0);
    pkImpl->SetPackingDefName("Pack");
    pkImpl->GetRequirements()->SetBonesPerPartition(20);
    pkImpl->GetRequirements()->SetBoneMatrixRegisters(3);
    pkImpl->GetRequirements()->SetBoneCalcMethod(1);
    pkImpl->GetRenderStateGroup()->SetState(5, 4, true);   // SRCBLEND = SRCALPHA
    pkImpl->GetRenderStateGroup()->SetState(6, 13, false); // CONSTANTCOLOR: skipped
    // This entry and the next are both for state 2; the built group is expected to hold the fixed
    // value 1.
    pkImpl->GetRenderStateGroup()->SetAttributeState(2, "Blend", false);
    pkImpl->GetRenderStateGroup()->SetState(2, 1, false); // ALPHABLENDENABLE
    pkImpl->GetVertexConstantMap()->AddEntry("sin_time", 0x20000000, 0, 4, 1, nullptr, 0, 0,
                                             nullptr, false);
    NSBShaderPass* pkFirst = pkImpl->GetPass(0, true);
    pkFirst->SetVertexShaderProgramFile(NSBShaderPass::PROGRAM_DX9, "shaders\\water.vsh");
    pkFirst->SetVertexShaderProgramEntryPoint("main");
    // The pixel program has a "DX8" name and no "DX9" one, to show that the build does not fall
    // back from one to the other.
    pkFirst->SetPixelShaderProgramFile(NSBShaderPass::PROGRAM_DX8, "dx8only.psh");
    NSBShaderStage* pkStage = pkFirst->GetStage(1, true);
    pkStage->SetTextureFlags(0x00200000);
    pkStage->GetStageStateGroup()->SetState(0, 3, false);   // COLOROP = MODULATE
    pkStage->GetSamplerStateGroup()->SetState(0, 2, false); // ADDRESSU = CLAMP
    pkStage->SetTextureTransformMatrix(afMatrix);
    pkStage->SetTextureTransformFlags(0x10000000);
    pkStage->SetGlobalName("texmatrix");
    // Slot 1 stays empty on purpose, so that slots and pass positions differ in the built shader.
    NSBShaderPass* pkThird = pkImpl->GetPass(2, true);
    pkThird->SetName("Third");
    NSBUserDefinedDataSetPtr spPassSet = new NSBUserDefinedDataSet;
    pkThird->SetUserDefinedDataSet(spPassSet);
    spShader->GetShaderDesc();

    NiBinaryShaderPtr spBuilt = spShader->GetD3DShader(renderer, 0);
    ASSERT_NE(spBuilt, nullptr);
    // GetD3DShader fills in the shader but fetches no programs; that waits for Initialize further
    // down.
    EXPECT_FALSE(spBuilt->IsInitialized());
    EXPECT_EQ(spBuilt->GetPassCount(), 2u); // slots 0 and 2 become positions 0 and 1
    EXPECT_EQ(spBuilt->GetBonesPerPartition(), 20u);
    EXPECT_EQ(spBuilt->GetBoneMatrixKind(), 1u);
    // Compares pointers: the built shader refers to the description's own set and not to a copy.
    EXPECT_EQ(spBuilt->GetShaderUserDefinedDataSet(), spSet);
    NiD3DStateGroup* pkStates = spBuilt->GetRenderStateGroup();
    ASSERT_NE(pkStates, nullptr);
    uint32_t uiValue = 0;
    bool bSave = false;
    ASSERT_TRUE(pkStates->GetState(platform::D3DRS_SRCBLEND, uiValue, bSave));
    EXPECT_EQ(uiValue, uint32_t(platform::D3DBLEND_SRCALPHA));
    // The save flag given to SetState comes through along with the value.
    EXPECT_TRUE(bSave);
    EXPECT_FALSE(pkStates->GetState(platform::D3DRS_DESTBLEND, uiValue, bSave));
    ASSERT_TRUE(pkStates->GetState(platform::D3DRS_ALPHABLENDENABLE, uiValue, bSave));
    EXPECT_EQ(uiValue, 1u);
    NiD3DShaderPass* pkPass = spBuilt->GetPass(0);
    EXPECT_STREQ(pkPass->GetVertexShaderProgramFile(), "shaders\\water.vsh");
    EXPECT_EQ(pkPass->GetPixelShaderProgramFile(), nullptr); // only the "DX9" name is used
    ASSERT_NE(pkPass->GetStage(1), nullptr);
    EXPECT_EQ(pkPass->GetStage(1)->GetTextureSource(), 0x00200000u);
    EXPECT_EQ(pkPass->GetStage(1)->GetMatrix().m[0][0], 2.0f);
    // The declaration is built from the packing definition that the implementation names, "Pack".
    ASSERT_NE(spBuilt->GetShaderDeclaration(), nullptr);
    // User data go with their pass: the third slot's pass is the second.
    EXPECT_EQ(spBuilt->GetPassUserDefinedDataSet(1), spPassSet);
    EXPECT_EQ(spBuilt->GetPassUserDefinedDataSet(0), nullptr);
    // The global the stage reads was registered and released again around the build.
    EXPECT_EQ(NiD3DShaderFactory::FindGlobalShaderConstant("TexMatrix"), nullptr);

    // Run time: an alpha property for blending, a time controller per call.
    NiPointer<NiNode> spRoot = new NiNode;
    NiPointer<NiTriShape> spShape = new NiTriShape(new NiTriShapeData);
    spRoot->AttachChild(spShape);
    // A null geometry is refused with false.
    EXPECT_FALSE(spBuilt->SetupGeometry(nullptr));
    EXPECT_TRUE(spBuilt->SetupGeometry(spShape));
    auto* pkAlpha = static_cast<NiAlphaProperty*>(spShape->FindPropertyOfType(NiProperty::ALPHA));
    // The shape had no alpha property, so SetupGeometry must have added this one because the
    // shader turns blending on. Testing stays off.
    ASSERT_NE(pkAlpha, nullptr);
    EXPECT_TRUE(pkAlpha->GetAlphaBlending());
    EXPECT_FALSE(pkAlpha->GetAlphaTesting());
    EXPECT_EQ(ControllerCount(*spShape), 1u);
    // The shape's new controller also marks its parent for selective updates, not just the shape
    // itself.
    EXPECT_TRUE(spRoot->GetSelectiveUpdate());
    spBuilt->SetupGeometry(spShape);
    // Another call adds another controller and does not reuse the first, so callers should expect
    // the list to grow with repeated set-up.
    EXPECT_EQ(ControllerCount(*spShape), 2u);
    // A geometry whose own alpha property tests keeps it.
    NiPointer<NiTriShape> spTested = new NiTriShape(new NiTriShapeData);
    NiPointer<NiAlphaProperty> spOwn = new NiAlphaProperty;
    spOwn->SetAlphaTesting(true);
    spTested->AddProperty(spOwn);
    spBuilt->SetupGeometry(spTested);
    // The same object is still attached: an alpha property that already tests is not replaced.
    EXPECT_EQ(spTested->FindPropertyOfType(NiProperty::ALPHA), spOwn);

    // Programs are asked for when initialised; a missing file leaves the pass without one.
    EXPECT_TRUE(spBuilt->Initialize(renderer));
    EXPECT_TRUE(spBuilt->IsInitialized());
    EXPECT_EQ(spBuilt->GetPass(0)->GetVertexShader(), nullptr);

    // Failures destroy the half-built shader.
    pkImpl->SetPackingDefName("Missing");
    // A packing definition that is named but not found makes the build fail and return null.
    EXPECT_EQ(spShader->GetD3DShader(renderer, 0), nullptr);
    // An empty name is different from a missing one: the shader is built, just without a
    // declaration.
    pkImpl->SetPackingDefName("");
    NiBinaryShaderPtr spNoDecl = spShader->GetD3DShader(renderer, 0);
    ASSERT_NE(spNoDecl, nullptr);
    EXPECT_EQ(spNoDecl->GetShaderDeclaration(), nullptr);
    EXPECT_TRUE(spNoDecl->Initialize(renderer)); // a vertex program without a declaration
    // Stage indices end one below this maximum. The description accepts the extra stage, and the
    // build then refuses it.
    pkFirst->GetStage(NiD3DShaderPass::GetMaxSamplerStages(), true);
    EXPECT_EQ(spShader->GetD3DShader(renderer, 0), nullptr);
}

TEST_F(NSBTest, BoneMatricesFollowTheRequirementsLayout)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    // Two bones under a root at x = 10, the second at x = 1 beside the first.
    auto* pkBoneData = new NiSkinData::SkinBoneData[2];
    NiPointer<NiSkinData> spSkinData = new NiSkinData(2, pkBoneData, SpatialTransform(), nullptr);
    NiPointer<NiNode> spRoot = new NiNode;
    spRoot->SetTranslate(NiPoint3(10.0f, 0.0f, 0.0f));
    NiPointer<NiNode> aspBones[2] = {new NiNode, new NiNode};
    for (int i = 0; i < 2; ++i)
    {
        // Local positions: bone 0 at x = 0 and bone 1 at x = 1, relative to the root.
        aspBones[i]->SetTranslate(NiPoint3(float(i), 0.0f, 0.0f));
        spRoot->AttachChild(aspBones[i]);
    }
    // Works out the world transforms from the local ones. Without it the bones' world positions
    // would not include the root's 10.
    spRoot->Update(0.0f);
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
    spSkin->SetSkinData(spSkinData);
    spSkin->SetRootParent(spRoot);
    spSkin->SetBone(0, aspBones[0]);
    spSkin->SetBone(1, aspBones[1]);
    NiSkinPartition::SkinPartitionRecord kPartition;
    kPartition.m_usBones = 2;

    NSBShaderPtr spShader = MakeShader("Skinned");
    NSBShaderRequirements* pkReq = spShader->GetImplementationAt(0)->GetRequirements();
    // 20 bones ask for a palette. The second half of the test lowers this to 4 to get the
    // fixed-function layout.
    pkReq->SetBonesPerPartition(20);
    // Three registers of four floats give the 12 floats per bone checked below.
    pkReq->SetBoneMatrixRegisters(3);
    pkReq->SetBoneCalcMethod(1);
    NiBinaryShaderPtr spBuilt = spShader->GetD3DShader(renderer, 0);
    ASSERT_NE(spBuilt, nullptr);
    // Puts the shader at its first pass before the transforms are set up, as is done again for the
    // second shader.
    spBuilt->FirstPass();
    NiPointer<NiTriShape> spShape = new NiTriShape(new NiTriShapeData);
    const SpatialTransform kWorld;
    const BoundingSphere kBound;
    EXPECT_EQ(spBuilt->SetupTransformations(spShape, spSkin, &kPartition, nullptr, nullptr, nullptr,
                                            kWorld, kBound),
              0u);
    const NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Get(spSkin);
    ASSERT_NE(pkCache, nullptr);
    EXPECT_EQ(pkCache->GetFloatsPerBone(), 12u);    // three registers per bone
    // With three rows of four floats, index 3 ends the first row and holds the x translation: 10
    // from the root and 1 from the bone.
    EXPECT_FLOAT_EQ(pkCache->GetBone(1)[3], 11.0f); // world space: root 10 + 1

    // Four bones or fewer and no vertex program: the fixed-function layout of the base.
    renderer->PresentFrame();
    pkReq->SetBonesPerPartition(4);
    // The shader is built again so that the lowered bone count reaches it from the description.
    NiBinaryShaderPtr spFixed = spShader->GetD3DShader(renderer, 0);
    ASSERT_NE(spFixed, nullptr);
    spFixed->FirstPass();
    spFixed->SetupTransformations(spShape, spSkin, &kPartition, nullptr, nullptr, nullptr, kWorld,
                                  kBound);
    // 16 floats are a full 4x4 matrix. pkCache was fetched before the second set-up, so the change
    // of layout must have happened in the same cache object.
    EXPECT_EQ(pkCache->GetFloatsPerBone(), 16u);
    EXPECT_FALSE(pkCache->m_bTransposed);
    // Frees the renderer's data for the skin while the renderer and the skin both still exist.
    renderer->PurgeSkinInstanceData(spSkin);
}

TEST(NiBinaryShader, ProgramFilesAndNames)
{
    // A row gives the stored text, the entry point, the file name to open and the name under which
    // the program is kept.
    const struct
    {
        const char* pcText;
        const char* pcEntry;
        const char* pcOpen;
        const char* pcName;
    } kCases[] = {
        {"dir\\name.vsh", "main", "name.vsh", "dir\\name.vsh##main"},
        {"name", "", "name.vsh", "name"},
        {"c:/x/y.hlsl", "", "y.hlsl", "c:/x/y.hlsl"},
    };
    for (const auto& k : kCases)
    {
        // Folders are cut off at either kind of slash. The extension is added just when there is
        // none: "name" becomes "name.vsh", while "y.hlsl" keeps its own.
        EXPECT_EQ(NiBinaryShader::ProgramFileToOpen(k.pcText, ".vsh"), k.pcOpen);
        // The program's name keeps the folders, and "##" with the entry point follows when one is
        // given, so two entry points of one file stay apart.
        EXPECT_EQ(NiBinaryShader::ProgramName(k.pcText, k.pcEntry), k.pcName);
    }
    // Names of any length are kept whole.
    const std::string kLong = std::string(300, 'p') + ".psh";
    EXPECT_EQ(NiBinaryShader::ProgramFileToOpen("d\\" + kLong, ".psh"), kLong);
    // The 6 is the length of "##main", added to the 304 characters of kLong.
    EXPECT_EQ(NiBinaryShader::ProgramName(kLong, "main").size(), kLong.size() + 6);
}

TEST(NSBShaderLibLibrary, RegistersOnceAndInitialisesWithTheTable)
{
    // The registry is global, so it is emptied first; otherwise the count of 1 could include
    // libraries registered earlier.
    ResetEngineLibraryRegistry();
    RegisterNSBShaderLibLibrary();
    // Registering again leaves a single entry, so callers need not keep track of whether it was
    // done.
    RegisterNSBShaderLibLibrary();
    EXPECT_EQ(GetEngineLibraryCount(), 1u);
    // Registering just adds the library to the table; its initialisation runs with
    // InitializeEngineLibraries.
    EXPECT_FALSE(IsNSBShaderLibInitialized());
    InitializeEngineLibraries();
    EXPECT_TRUE(IsNSBShaderLibInitialized());
    // A repeated call succeeds and does not count as an error.
    EXPECT_TRUE(NSBShaderLibInitialize()); // already set
    ShutdownEngineLibraries();
    EXPECT_FALSE(IsNSBShaderLibInitialized());
    // Leaves an empty registry for the tests that follow.
    ResetEngineLibraryRegistry();
}
