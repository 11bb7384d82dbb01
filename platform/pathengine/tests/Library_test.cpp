// Loading the library, its version, the self-test the collision system runs before trusting it
// and the developer timing test.
#include "PathTestSupport.h"

#include "platform/pathengine/LibrarySelfTest.h"
#include "platform/pathengine/PathEngineLibrary.h"
#include "platform/pathengine/TimedQueries.h"
#include "platform/win32/Random.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

using namespace pathtest;

namespace
{
// The real root, with version attributes of our choosing.
class OtherVersion : public iPathEngine
{
public:
    // Keeps both pointers without copying, so the real root and the attribute array must outlive
    // this object.
    OtherVersion(iPathEngine* real, const char* const* attributes) : m_real(real), m_attributes(attributes) {}
    // The one answer that does not come from the real root. Direct queries such as
    // getReleaseNumber() still do, which lets a test make the two disagree.
    const char* const* getVersionAttributes() const override { return m_attributes; }
    int32_t getInterfaceMajorVersion() const override { return m_real->getInterfaceMajorVersion(); }
    int32_t getInterfaceMinorVersion() const override { return m_real->getInterfaceMinorVersion(); }
    int32_t getReleaseNumber() const override { return m_real->getReleaseNumber(); }
    void setErrorHandler(iErrorHandler* h) override { m_real->setErrorHandler(h); }
    iErrorHandler* getErrorHandler() const override { return m_real->getErrorHandler(); }
    bool shapeIsValid(int32_t n, const int32_t* c) const override { return m_real->shapeIsValid(n, c); }
    iShape* newShape(int32_t n, const int32_t* c) override { return m_real->newShape(n, c); }
    iMesh* loadMeshFromBuffer(const char* f, const char* d, uint32_t s, const char* const* o) override
    {
        return m_real->loadMeshFromBuffer(f, d, s, o);
    }
    iMesh* buildMeshFromContent(const iFaceVertexMesh* const* g, int32_t n, const char* const* o) override
    {
        return m_real->buildMeshFromContent(g, n, o);
    }
    // Acts on the real root, so objects made through either of the two are affected.
    void deleteAllObjects() override { m_real->deleteAllObjects(); }

private:
    iPathEngine* m_real;
    const char* const* m_attributes;
};
} // namespace

TEST(PathEngineLibrary, LoadsByNameAndHandsOutItsEntryPoint)
{
    // Cleared first, so that the code read after the call can only come from the failed load. 126
    // is the Windows code for a module that was not found.
    platform::SetLastLibraryError(0);
    EXPECT_EQ(platform::LoadPathEngineLibrary(u"pathfinder"), nullptr);
    EXPECT_EQ(platform::GetLastLibraryError(), 126u);
    platform::PathEngineModule* module = platform::LoadPathEngineLibrary(u"PathEngine.DLL");
    ASSERT_NE(module, nullptr);
    // Neither letter case nor the .DLL ending matters, and a second load hands back the same
    // module.
    EXPECT_EQ(platform::LoadPathEngineLibrary(u"pathengine"), module);
    platform::SetLastLibraryError(0);
    // The plain name is not exported. Only the decorated one is found, with its leading underscore
    // and the @4 for four bytes of arguments; 127 is the Windows code for a missing procedure.
    EXPECT_EQ(platform::GetPathEngineProcAddress(module, "GetIPathEngine"), nullptr);
    EXPECT_EQ(platform::GetLastLibraryError(), 127u);
    EXPECT_EQ(platform::GetPathEngineProcAddress(nullptr, "_DllExport_GetIPathEngine@4"), nullptr);
    platform::GetIPathEngineFunction entry = platform::GetPathEngineProcAddress(module, "_DllExport_GetIPathEngine@4");
    ASSERT_NE(entry, nullptr);
    RecordingHandler handler;
    iPathEngine* root = entry(&handler);
    EXPECT_EQ(root, DllExport_GetIPathEngine(&handler)); // one root for the process
    EXPECT_EQ(root->getErrorHandler(), &handler);
    // The collision system wants interface 2.39 or later.
    EXPECT_EQ(root->getInterfaceMajorVersion(), 2);
    EXPECT_GE(root->getInterfaceMinorVersion(), 39);
    // The handler is a local variable while the root lives on for the process, so it must be taken
    // off before the test returns, or later errors would go to a dead object.
    root->setErrorHandler(nullptr);
}

TEST(LibrarySelfTest, VersionAttributesMustAgreeWithTheDirectQueries)
{
    RecordingHandler handler;
    iPathEngine* real = DllExport_GetIPathEngine(&handler);
    EXPECT_TRUE(CheckVersionAttribute(real, &handler, "release", real->getReleaseNumber()));
    EXPECT_TRUE(CheckVersionAttribute(real, &handler, "interface_major_version", 2));
    EXPECT_TRUE(handler.entries.empty());
    // The two failures are told apart by their messages: here the attribute exists but holds 2
    // instead of 3, while in the next check there is no attribute of that name.
    EXPECT_FALSE(CheckVersionAttribute(real, &handler, "interface_major_version", 3));
    EXPECT_FALSE(CheckVersionAttribute(real, &handler, "build", 1));
    EXPECT_EQ(handler.entries,
              (std::vector<std::string>{"NonFatal: The value for a version attribute does not agree with direct query.",
                                        "NonFatal: Required version attribute was not found."}));

    // A library whose attributes lack "release" fails the self-test at its first step.
    const char* const missing[] = {"interface_major_version", "2", "interface_minor_version", "39", nullptr};
    // The array is a list of names and values in turn, ended by a null pointer. The wrapper reads
    // it in place, so it has to stay in scope during the self-test.
    OtherVersion other(real, missing);
    handler.entries.clear();
    EXPECT_FALSE(RunLibrarySelfTest(&other, &handler));
    EXPECT_EQ(handler.entries, std::vector<std::string>{"NonFatal: Required version attribute was not found."});
    // All names are present here, but "release" is 1 while getReleaseNumber() still answers for
    // the real root, so the failure is a disagreement and not a missing attribute.
    const char* const wrong[] = {"release", "1", "interface_major_version", "2", "interface_minor_version", "40", nullptr};
    OtherVersion other2(real, wrong);
    handler.entries.clear();
    EXPECT_FALSE(RunLibrarySelfTest(&other2, &handler));
    // One message only: the self-test reports the failure once and returns false.
    EXPECT_EQ(handler.entries.size(), 1u);
    // The real library passes, and leaves no object behind.
    handler.entries.clear();
    EXPECT_TRUE(RunLibrarySelfTest(real, &handler));
    EXPECT_TRUE(handler.entries.empty());
    // A second run on the same root would fail if the first had left something behind that gets in
    // its way.
    EXPECT_TRUE(RunLibrarySelfTest(real, &handler)); // as often as the collision system starts
    real->deleteAllObjects();
    real->setErrorHandler(nullptr);
}

TEST_F(PathEngineTest, TimedQueriesRunOnAStoredTestMesh)
{
    // The test mesh: a world square with obstacles stored in its saved form.
    iMesh* world = Square(320, 10);
    platform::CrtRandom random(2);
    for (int i = 0; i < 40; ++i)
    {
        iShape* s = Box(20 + random.Next() % 100, 20 + random.Next() % 100, random.Next() % 628 / 100.0);
        iAgent* a = world->placeAgent(s, At(world, random.Next() % 3201, random.Next() % 3201));
        // Agents stored under a name are written with the ground, so each needs its own; the loop
        // number serves. They are the obstacles of the timing run after loading.
        world->storeNamedAgent(a, std::to_string(i).c_str());
    }
    StringStream saved;
    world->saveGround("xml", &saved);
    // The size is passed apart from the text, so the buffer needs no terminator. The 40 stored
    // agents counted below show that the round trip lost none.
    iMesh* mesh = root->loadMeshFromBuffer("xml", saved.text.data(), uint32_t(saved.text.size()), nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNumberOfStoredAgents(), 40);
    iShape* shape = Octagon(100);
    Prepare(mesh, shape);

    StringStream out;
    // RunTimedQueries draws its pairs from the shared generator, so seeding it here gives the same
    // queries on each run.
    platform::CrtSrand(1);
    RunTimedQueries(mesh, shape, 50, 200, &out);
    std::istringstream lines(out.text);
    // In the order they must be written. The first two lines time the context that holds the
    // stored agents, the other four the queries.
    const char* labels[] = {" updating context preprocess from fresh - ",
                            " updating context preprocess after moving one agent - ",
                            " testLineCollision - ", " testLineCollision_XY - ", " firstCollision - ",
                            " firstCollision max query time - "};
    std::string line;
    for (const char* label : labels)
    {
        ASSERT_TRUE(std::getline(lines, line)) << label;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the line begins with the label.
        ASSERT_EQ(line.rfind(label, 0), 0u) << line;
        char* end = nullptr;
        const double seconds = std::strtod(line.c_str() + std::strlen(label), &end);
        EXPECT_GE(seconds, 0.0);
        // strtod must stop at the end of the line: nothing may follow the number, not even a unit.
        EXPECT_EQ(*end, '\0') << line;
    }
    // No line may come after the sixth.
    EXPECT_FALSE(std::getline(lines, line));
    // Without stored agents only the query timings are written.
    StringStream bare;
    // A mesh without stored agents has no obstacles to put in a context, so the two preprocess
    // lines drop out and the output opens with the first query timing.
    RunTimedQueries(Square(320, 4), shape, 50, 20, &bare);
    EXPECT_EQ(bare.text.rfind(" testLineCollision - ", 0), 0u);
    EXPECT_TRUE(errors.entries.empty());
}
