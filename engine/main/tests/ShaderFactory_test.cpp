/*
 * Tests the static entry points of ShaderFactory, the two library loading functions and the binary
 * record of NiShader. TestFactory is installed as the global instance and logs calls that reach
 * it, while plain callback functions write what they receive into file-level variables. Because
 * the instance and those variables are shared, the factory fixture resets them before a test and
 * shuts the factory down after it. The record tests that need a file save a holder object to
 * memory, then search, load or damage the resulting bytes.
 */
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"
#include "StubShaderFactory.h"

#include "engine/main/NiObject.h"
#include "engine/main/NiShader.h"
#include "engine/main/NifStream.h"
#include "engine/main/ShaderFactory.h"
#include "engine/main/ShaderLibraryBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Notes its own destruction.
class TestLibrary : public ShaderLibraryBase
{
public:
    TestLibrary(const char* pcName, bool* pbDestroyed = nullptr)
        : ShaderLibraryBase(pcName), m_pbDestroyed(pbDestroyed)
    {
    }
    ~TestLibrary() override
    {
        // The flag must outlive the library, because it is written here; a test that passes a
        // local has to see the library destroyed before it returns.
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }

private:
    bool* m_pbDestroyed;
};

// A factory that lists the operations it is asked for and keeps libraries by name.
class TestFactory : public StubShaderFactory
{
public:
    // SetInstance takes over the new object, so the returned raw pointer is good only until
    // Shutdown unless the caller adds a reference of its own.
    static TestFactory* Install()
    {
        TestFactory* pkFactory = new TestFactory;
        SetInstance(pkFactory);
        return pkFactory;
    }
    ~TestFactory() override
    {
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }

    bool AssignShaderToGeometry(NiGeometry* pkGeometry, NiShader* pkShader) override
    {
        m_kCalls.push_back(std::string("Assign ") + pkShader->GetName());
        m_pkGeometry = pkGeometry;
        return m_bAnswer;
    }
    bool BindGeometryShaderImpl(NiGeometry* pkGeometry, const char* pcName,
                                uint32_t uiImplementation) override
    {
        m_kCalls.push_back("Bind " + std::string(pcName) + std::to_string(uiImplementation));
        m_pkGeometry = pkGeometry;
        return m_bAnswer;
    }
    bool ReleaseGeometryShader(NiGeometry* pkGeometry) override
    {
        m_kCalls.push_back("Release");
        m_pkGeometry = pkGeometry;
        return m_bAnswer;
    }
    void RemoveAllShadersImpl() override { m_kCalls.push_back("RemoveAllShaders"); }
    void InsertLibrary(ShaderLibraryBase* pkLibrary) override
    {
        m_kCalls.push_back(std::string("Insert ") + pkLibrary->GetName());
        // Indexing creates an empty slot for a new name, so a first insertion finds pkOld null and
        // leaves the recorded count alone.
        ShaderLibraryBasePtr& rspSlot = m_kLibraries[pkLibrary->GetName()];
        // The raw pointer adds no reference, so the count read after the assignment shows only
        // what others hold.
        ShaderLibraryBase* pkOld = rspSlot;
        rspSlot = pkLibrary;
        // The replaced library must outlive the insertion.
        if (pkOld && pkOld != pkLibrary)
            m_uiOldCountAfterInsert = pkOld->GetRefCount();
    }
    ShaderLibraryBase* FindLibrary(const char* pcName) override
    {
        // A null name is looked up as the empty string, since a std::string must not be built from
        // a null pointer.
        auto kIt = m_kLibraries.find(pcName ? pcName : "");
        return kIt == m_kLibraries.end() ? nullptr : static_cast<ShaderLibraryBase*>(kIt->second);
    }
    void RemoveLibrary(const char* pcName) override
    {
        m_kCalls.push_back("RemoveLibrary " + std::string(pcName ? pcName : "(none)"));
        m_kLibraries.erase(pcName ? pcName : "");
    }
    void RemoveAllLibrariesImpl() override
    {
        m_kCalls.push_back("RemoveAllLibraries");
        m_kLibraries.clear();
    }

    std::vector<std::string> m_kCalls;
    std::map<std::string, ShaderLibraryBasePtr> m_kLibraries;
    NiGeometry* m_pkGeometry = nullptr;
    // Returned by the three geometry overrides, so a test can tell a forwarded answer from a fixed
    // one.
    bool m_bAnswer = true;
    uint32_t m_uiOldCountAfterInsert = 0;
    // Set after Install. TearDown runs when the test's locals are gone, so a factory pointing at a
    // local flag has to be destroyed inside the test.
    bool* m_pbDestroyed = nullptr;
};

struct ErrorReport
{
    std::string m_kMessage;
    uint32_t m_uiCode1;
    uint32_t m_uiCode2;
};
// The callbacks get no context argument, so their results are kept at file level; the fixture
// clears them for each test.
std::vector<ErrorReport> g_kErrors;

int32_t RecordError(const char* pcMessage, uint32_t uiCode1, uint32_t uiCode2)
{
    g_kErrors.push_back({pcMessage, uiCode1, uiCode2});
    // An unusual value, which lets a test see that ReportError passes on the callback's answer
    // instead of its own 0.
    return 77;
}

// What the library-creation callback was given and what it answers.
struct CreateCall
{
    std::string m_kName;
    NiRenderer* m_pkRenderer = nullptr;
    std::vector<std::string> m_kFolders;
    bool m_bRecurse = false;
};
std::vector<CreateCall> g_kCreateCalls;
bool g_bCreateAnswer = true;
// Holds no reference. Once the library has been released this is only an address, to be compared
// or reset but not followed.
ShaderLibraryBase* g_pkCreated = nullptr;

bool CreateLibrary(const char* pcName, NiRenderer* pkRenderer, uint32_t uiFolderCount,
                   const char* const* ppcFolders, bool bRecurse, ShaderLibraryBase** ppkLibrary)
{
    CreateCall kCall{pcName, pkRenderer, {}, bRecurse};
    for (uint32_t i = 0; i < uiFolderCount; ++i)
        kCall.m_kFolders.push_back(ppcFolders[i]);
    g_kCreateCalls.push_back(kCall);
    *ppkLibrary = g_pkCreated;
    return g_bCreateAnswer;
}

std::vector<CreateCall> g_kParserCalls;
int32_t RunParser(const char* pcName, NiRenderer* pkRenderer, const char* pcFolder, bool bRecurse)
{
    g_kParserCalls.push_back({pcName, pkRenderer, {pcFolder}, bRecurse});
    return 4;
}

class ShaderFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from no instance, which the first test asserts and the others replace with a
        // factory of their own.
        ShaderFactory::Shutdown();
        g_kErrors.clear();
        g_kCreateCalls.clear();
        g_kParserCalls.clear();
        g_bCreateAnswer = true;
        g_pkCreated = nullptr;
    }
    void TearDown() override { ShaderFactory::Shutdown(); }
};

// With no instance, the bool functions answer false, the counting ones 0, and the void ones return
// quietly. The callback setters refuse as well, so nothing can reach the logs checked at the end.
TEST_F(ShaderFactoryTest, WithoutAFactoryEveryEntryPointDoesNothing)
{
    ASSERT_EQ(ShaderFactory::GetInstance(), nullptr);
    NiShaderPtr spShader = new NiShader("Water", 1);
    EXPECT_FALSE(ShaderFactory::AssignShader(nullptr, spShader));
    EXPECT_FALSE(ShaderFactory::BindGeometryShader(nullptr, "Water", 1));
    EXPECT_FALSE(ShaderFactory::DetachShader(nullptr));
    EXPECT_FALSE(ShaderFactory::SetErrorCallback(&RecordError));
    EXPECT_FALSE(ShaderFactory::SetClassCreateCallback(&CreateLibrary));
    EXPECT_FALSE(ShaderFactory::SetRunParserCallback(&RunParser));
    EXPECT_EQ(ShaderFactory::ReportError(1, 2, "lost %d", 3), 0);
    const char* apcFolders[] = {"shader"};
    EXPECT_FALSE(LoadAndRegisterShaderLibrary("NSBShaderLib", 1, apcFolders, true));
    EXPECT_EQ(RunShaderParser("NSFParserLib", "shader", true), 0);
    ShaderFactory::RemoveAllShaders();
    ShaderFactory::RemoveAllLibraries();
    ShaderFactory::Shutdown();
    EXPECT_TRUE(g_kErrors.empty());
    EXPECT_TRUE(g_kCreateCalls.empty());
}

TEST_F(ShaderFactoryTest, GeometryEntryPointsRefuseNullsAndForwardTheRest)
{
    scenetest::EnsureSceneClasses();
    TestFactory* pkFactory = TestFactory::Install();
    ASSERT_EQ(ShaderFactory::GetInstance(), pkFactory);
    NiPointer<scenetest::TestShape> spShape =
        new scenetest::TestShape("shape", NiPoint3(0.0f, 0.0f, 0.0f), 1.0f);
    NiShaderPtr spShader = new NiShader("Water", 2);

    EXPECT_FALSE(ShaderFactory::AssignShader(spShape, nullptr));
    EXPECT_FALSE(ShaderFactory::AssignShader(nullptr, spShader));
    EXPECT_FALSE(ShaderFactory::BindGeometryShader(nullptr, "Water", 2));
    EXPECT_FALSE(ShaderFactory::DetachShader(nullptr));
    // The empty log shows that the nulls were stopped in the static functions, before the virtual
    // operations were called.
    EXPECT_TRUE(pkFactory->m_kCalls.empty());

    EXPECT_TRUE(ShaderFactory::AssignShader(spShape, spShader));
    EXPECT_TRUE(ShaderFactory::BindGeometryShader(spShape, "Water", 2));
    // Switching the answer before the third call shows that the factory's result is returned: true
    // twice, then false.
    pkFactory->m_bAnswer = false;
    EXPECT_FALSE(ShaderFactory::DetachShader(spShape));
    EXPECT_EQ(pkFactory->m_pkGeometry, spShape);
    ShaderFactory::RemoveAllShaders();
    EXPECT_EQ(pkFactory->m_kCalls, (std::vector<std::string>{"Assign Water", "Bind Water2",
                                                             "Release", "RemoveAllShaders"}));
}

TEST_F(ShaderFactoryTest, TheBaseOperationsAnswerNeutrally)
{
    TestFactory* pkFactory = TestFactory::Install();
    ShaderFactory* pkBase = pkFactory;
    // The qualified names bypass virtual dispatch, so the bodies in ShaderFactory run and not the
    // overrides in TestFactory. Assign, bind and release answer true there; lookups give null and
    // removal false.
    EXPECT_EQ(pkBase->ShaderFactory::RetrieveShader("Water", 1, true), nullptr);
    EXPECT_EQ(pkBase->ShaderFactory::FindShader("Water", 1), nullptr);
    EXPECT_TRUE(pkBase->ShaderFactory::AssignShaderToGeometry(nullptr, nullptr));
    EXPECT_TRUE(pkBase->ShaderFactory::BindGeometryShaderImpl(nullptr, "Water", 1));
    EXPECT_TRUE(pkBase->ShaderFactory::ReleaseGeometryShader(nullptr));
    EXPECT_FALSE(pkBase->ShaderFactory::RemoveShader("Water", 1));
    EXPECT_EQ(pkBase->ShaderFactory::FindLibrary("lib"), nullptr);
    EXPECT_EQ(pkBase->ShaderFactory::GetFirstLibrary(), nullptr);
    EXPECT_EQ(pkBase->ShaderFactory::GetNextLibrary(), nullptr);
}

TEST_F(ShaderFactoryTest, LibrariesAreRemovedByNameAndReplacedWhileTheOldOneLives)
{
    TestFactory* pkFactory = TestFactory::Install();
    bool bOldDestroyed = false;
    // The table now holds the only reference, count 1. ReplaceLibrary must add its own, making 2,
    // before the slot is overwritten and the count falls to 1. Letting go afterwards brings it to
    // 0 and sets bOldDestroyed.
    pkFactory->InsertLibrary(new TestLibrary("NSBShaderLib", &bOldDestroyed));

    NiPointer<TestLibrary> spNew = new TestLibrary("NSBShaderLib");
    ShaderFactory::ReplaceLibrary(spNew);
    // Dropped from the table during the insertion, the old library was still held once.
    EXPECT_EQ(pkFactory->m_uiOldCountAfterInsert, 1u);
    EXPECT_TRUE(bOldDestroyed);
    EXPECT_EQ(pkFactory->FindLibrary("NSBShaderLib"), spNew);

    // The cast selects the overload taking a library; a bare nullptr would fit the one taking a
    // name equally well.
    ShaderFactory::RemoveLibrary(static_cast<ShaderLibraryBase*>(nullptr));
    ShaderFactory::RemoveLibrary(spNew);
    EXPECT_EQ(pkFactory->FindLibrary("NSBShaderLib"), nullptr);
    EXPECT_EQ(pkFactory->m_kCalls.back(), "RemoveLibrary NSBShaderLib");
}

TEST_F(ShaderFactoryTest, ShutdownEmptiesShadersThenLibrariesAndLetsTheFactoryGo)
{
    bool bDestroyed = false;
    TestFactory* pkFactory = TestFactory::Install();
    pkFactory->m_pbDestroyed = &bDestroyed;
    // Someone else still holds the factory: it outlives the shutdown, but is not reachable.
    NiPointer<TestFactory> spHeld = pkFactory;
    ShaderFactory::Shutdown();
    EXPECT_EQ(ShaderFactory::GetInstance(), nullptr);
    EXPECT_FALSE(bDestroyed);
    // The log can be read here only because spHeld keeps the factory alive. Its order matters:
    // shaders are removed before the libraries.
    EXPECT_EQ(pkFactory->m_kCalls,
              (std::vector<std::string>{"RemoveAllShaders", "RemoveAllLibraries"}));
    spHeld = nullptr;
    EXPECT_TRUE(bDestroyed);

    // Installed alone, the shutdown deletes it.
    bDestroyed = false;
    TestFactory::Install()->m_pbDestroyed = &bDestroyed;
    ShaderFactory::Shutdown();
    EXPECT_TRUE(bDestroyed);
}

TEST_F(ShaderFactoryTest, ReportErrorFormatsIntoABoundedBuffer)
{
    TestFactory::Install();
    // Without a callback the report is formatted and dropped.
    EXPECT_EQ(ShaderFactory::ReportError(1, 0, "x %d", 1), 0);
    ASSERT_TRUE(ShaderFactory::SetErrorCallback(&RecordError));
    EXPECT_EQ(ShaderFactory::ReportError(3, 9, "Failed to find shader %s, Implementation %d\n",
                                         "Water", 2),
              77);
    ASSERT_EQ(g_kErrors.size(), 1u);
    EXPECT_EQ(g_kErrors[0].m_kMessage, "Failed to find shader Water, Implementation 2\n");
    EXPECT_EQ(g_kErrors[0].m_uiCode1, 3u);
    EXPECT_EQ(g_kErrors[0].m_uiCode2, 9u);

    // The text has to be longer than the buffer. It is cut, not refused, and the stored length is
    // one less than the buffer size because the terminator takes the last place.
    const std::string kLong(5000, 'a');
    ShaderFactory::ReportError(1, 0, "%s", kLong.c_str());
    ASSERT_EQ(g_kErrors.size(), 2u);
    EXPECT_EQ(g_kErrors[1].m_kMessage.size(), ShaderFactory::ERROR_BUFFER_SIZE - 1);
}

TEST_F(ShaderFactoryTest, MissingCallbacksAreReportedWithCodeOne)
{
    TestFactory::Install();
    // Only the error callback is set, so both calls fail before a loader or parser is reached, and
    // each leaves one report with codes 1 and 0.
    ShaderFactory::SetErrorCallback(&RecordError);
    const char* apcFolders[] = {"shader"};
    EXPECT_FALSE(LoadAndRegisterShaderLibrary("NSBShaderLib", 1, apcFolders, true));
    EXPECT_EQ(RunShaderParser("NSFParserLib", "shader", true), 0);
    ASSERT_EQ(g_kErrors.size(), 2u);
    EXPECT_EQ(g_kErrors[0].m_kMessage, "LoadAndRegisterShaderLibrary: No valid ClassCreate call\n");
    EXPECT_EQ(g_kErrors[1].m_kMessage, "LoadAndRegisterShaderLibrary: No valid RunParser call\n");
    for (const ErrorReport& kReport : g_kErrors)
    {
        EXPECT_EQ(kReport.m_uiCode1, 1u);
        EXPECT_EQ(kReport.m_uiCode2, 0u);
    }
}

TEST_F(ShaderFactoryTest, LoadAndRegisterInsertsOnlyAProducedAcceptedLibrary)
{
    // The renderer is not passed to the loading function, yet the callback must receive this one;
    // it therefore has to exist before the call and stay alive through it.
    NiRendererPtr spRenderer = new RecordingRenderer;
    TestFactory* pkFactory = TestFactory::Install();
    ASSERT_TRUE(ShaderFactory::SetClassCreateCallback(&CreateLibrary));
    const char* apcFolders[] = {"shader", "shader\\extra"};

    // Accepted and produced: registered.
    g_pkCreated = new TestLibrary("NSBShaderLib");
    EXPECT_TRUE(LoadAndRegisterShaderLibrary("NSBShaderLib", 2, apcFolders, true));
    ASSERT_EQ(g_kCreateCalls.size(), 1u);
    EXPECT_EQ(g_kCreateCalls[0].m_kName, "NSBShaderLib");
    EXPECT_EQ(g_kCreateCalls[0].m_pkRenderer, spRenderer);
    EXPECT_EQ(g_kCreateCalls[0].m_kFolders, (std::vector<std::string>{"shader", "shader\\extra"}));
    EXPECT_TRUE(g_kCreateCalls[0].m_bRecurse);
    EXPECT_EQ(pkFactory->FindLibrary("NSBShaderLib"), g_pkCreated);

    // Accepted without a library: nothing registered, still true.
    g_pkCreated = nullptr;
    EXPECT_TRUE(LoadAndRegisterShaderLibrary("Other", 1, apcFolders, false));
    EXPECT_FALSE(g_kCreateCalls.back().m_bRecurse);
    EXPECT_EQ(pkFactory->m_kLibraries.size(), 1u);

    // Refused with a library: not registered, and not left behind.
    bool bDestroyed = false;
    g_pkCreated = new TestLibrary("Refused", &bDestroyed);
    // The callback still hands out the library but answers false. No one else owns it, so the
    // loader has to release it, which bDestroyed proves.
    g_bCreateAnswer = false;
    EXPECT_FALSE(LoadAndRegisterShaderLibrary("Refused", 1, apcFolders, true));
    EXPECT_EQ(pkFactory->FindLibrary("Refused"), nullptr);
    EXPECT_TRUE(bDestroyed);
    EXPECT_TRUE(g_kErrors.empty());
}

TEST_F(ShaderFactoryTest, RunShaderParserAnswersTheParsedCount)
{
    NiRendererPtr spRenderer = new RecordingRenderer;
    TestFactory::Install();
    ASSERT_TRUE(ShaderFactory::SetRunParserCallback(&RunParser));
    // The 4 is RunParser's fixed answer, passed through; without a callback the same call gives 0.
    EXPECT_EQ(RunShaderParser("NSFParserLib", "shader", true), 4);
    ASSERT_EQ(g_kParserCalls.size(), 1u);
    EXPECT_EQ(g_kParserCalls[0].m_kName, "NSFParserLib");
    EXPECT_EQ(g_kParserCalls[0].m_pkRenderer, spRenderer);
    EXPECT_EQ(g_kParserCalls[0].m_kFolders, (std::vector<std::string>{"shader"}));
    EXPECT_TRUE(g_kParserCalls[0].m_bRecurse);
}

// ---- the shader record --------------------------------------------------------------------

// Carries one shader record through a scene-graph file.
class ShaderRecordHolder : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : NiObject* CreateClone(CloningProcess&) override
    {
        // The clone starts with its own default shader; the record is not carried over.
        return new ShaderRecordHolder;
    }
    // Must point to a shader before loading, because LoadBinary fills the existing object instead
    // of creating one.
    NiShaderPtr m_spShader = new NiShader;
    bool m_bLoaded = false;
};
NiImplementRTTI(ShaderRecordHolder, NiObject);
NiImplementCreateObject(ShaderRecordHolder)

    void ShaderRecordHolder::LoadBinary(NifStream& kStream)
{
    // Base data comes first, in the same order as SaveBinary; swapping one side alone would make
    // the shader read the wrong bytes.
    NiObject::LoadBinary(kStream);
    m_bLoaded = m_spShader->LoadBinary(kStream);
}
void ShaderRecordHolder::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}
bool ShaderRecordHolder::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}
void ShaderRecordHolder::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_spShader->SaveBinary(kStream);
}
bool ShaderRecordHolder::IsEqual(NiObject* pkObject)
{
    return NiObject::IsEqual(pkObject);
}

class ShaderRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenetest::EnsureSceneClasses();
        RegisterCreateFunction("ShaderRecordHolder", &ShaderRecordHolder::CreateObject);
    }
    static std::vector<uint8_t> Save(NiShader* pkShader)
    {
        NiPointer<ShaderRecordHolder> spHolder = new ShaderRecordHolder;
        // The holder takes a reference, so callers can pass a shader fresh from new; it is freed
        // with the holder unless the caller holds it too.
        spHolder->m_spShader = pkShader;
        NifStream kStream;
        kStream.InsertObject(spHolder);
        std::unique_ptr<uint8_t[]> spBuffer;
        uint32_t uiSize = 0;
        // EXPECT is needed here, since a failing ASSERT returns without a value and this function
        // returns the bytes.
        EXPECT_TRUE(kStream.SaveToMemory(spBuffer, uiSize));
        return std::vector<uint8_t>(spBuffer.get(), spBuffer.get() + uiSize);
    }
    // Position of the record: the bytes of the name, or of the implementation after an empty
    // name, are found by searching.
    static size_t Find(const std::vector<uint8_t>& kBytes, const void* pvNeedle, size_t uiSize)
    {
        const uint8_t* pucNeedle = static_cast<const uint8_t*>(pvNeedle);
        auto kIt = std::search(kBytes.begin(), kBytes.end(), pucNeedle, pucNeedle + uiSize);
        return kIt == kBytes.end() ? std::string::npos : size_t(kIt - kBytes.begin());
    }
};

TEST_F(ShaderRecordTest, NamesAreOwnedCopiesAndTheEmptyNameIsNone)
{
    char acName[] = "Water";
    NiShaderPtr spShader = new NiShader(acName, 3);
    acName[0] = 'X';
    EXPECT_STREQ(spShader->GetName(), "Water");
    EXPECT_STREQ(spShader->GetRTTI()->GetName(), "NiShader");
    spShader->SetName("");
    EXPECT_EQ(spShader->GetName(), nullptr);
    EXPECT_TRUE(spShader->IsInitialized(nullptr));
    EXPECT_EQ(NiShader().GetImplementation(), 0u);
}

TEST_F(ShaderRecordTest, TheRecordRoundTripsAndAnEmptyNameWritesLengthZero)
{
    const std::vector<uint8_t> kBytes = Save(new NiShader("Water", 0x01020304));
    // The length 5 as four bytes, the name without a terminator, then the implementation with its
    // low byte first: 0x01020304 becomes 4, 3, 2, 1.
    const uint8_t aucRecord[] = {5, 0, 0, 0, 'W', 'a', 't', 'e', 'r', 4, 3, 2, 1};
    EXPECT_NE(Find(kBytes, aucRecord, sizeof(aucRecord)), std::string::npos);
    const auto kLoaded = scenetest::LoadFile(kBytes);
    ASSERT_EQ(kLoaded.size(), 1u);
    ShaderRecordHolder* pkHolder = static_cast<ShaderRecordHolder*>(&*kLoaded[0]);
    EXPECT_TRUE(pkHolder->m_bLoaded);
    EXPECT_STREQ(pkHolder->m_spShader->GetName(), "Water");
    EXPECT_EQ(pkHolder->m_spShader->GetImplementation(), 0x01020304u);

    const std::vector<uint8_t> kEmpty = Save(new NiShader("", 0x0A0B0C0D));
    // An empty name leaves only its length of zero, and the implementation follows at once. It
    // loads back as a null name, not as an empty string.
    const uint8_t aucEmpty[] = {0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_NE(Find(kEmpty, aucEmpty, sizeof(aucEmpty)), std::string::npos);
    const auto kLoadedEmpty = scenetest::LoadFile(kEmpty);
    ASSERT_EQ(kLoadedEmpty.size(), 1u);
    pkHolder = static_cast<ShaderRecordHolder*>(&*kLoadedEmpty[0]);
    EXPECT_EQ(pkHolder->m_spShader->GetName(), nullptr);
    EXPECT_EQ(pkHolder->m_spShader->GetImplementation(), 0x0A0B0C0Du);
}

TEST_F(ShaderRecordTest, ANameLongerThanTheFileIsRefused)
{
    std::vector<uint8_t> kBytes = Save(new NiShader("Water", 1));
    const size_t uiAt = Find(kBytes, "Water", 5);
    ASSERT_NE(uiAt, std::string::npos);
    // The length sits in the four bytes before the name, so a smaller position would make uiAt - 4
    // wrap around.
    ASSERT_GE(uiAt, 4u);
    // A claim of 16,777,215 bytes, far more than the small file holds, so reading the name must
    // fail.
    const uint32_t uiHuge = 0x00FFFFFF;
    std::memcpy(&kBytes[uiAt - 4], &uiHuge, sizeof(uiHuge));
    std::string kError;
    EXPECT_TRUE(scenetest::LoadFile(kBytes, &kError).empty());
    EXPECT_FALSE(kError.empty());
}
} // namespace
