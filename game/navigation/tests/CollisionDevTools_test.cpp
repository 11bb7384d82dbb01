/*
 * These tests run the collision system's developer helpers: the timing run on a mesh in memory or
 * from the developer folder, the mesh test and the ground mesh export. The fixture builds a world
 * of 9 by 9 points and points the system at a work folder, through which the steps pass their
 * files, so their order matters. Comparing the library's live object count before and after a call
 * shows whether it left objects behind. The exported mesh is finally fed back to the timing run.
 */
#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/world/GameObject.h"
#include "game/world/PathEngineStringOutputStream.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/pathengine/Root.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using collisiontest::CollisionFixture;

namespace
{
// A 2000 by 2000 square of two triangles, 0-1-2 and 1-3-2. They share the edge between vertices 1
// and 2, which the second triangle's edge 2 declares as its connection to triangle 0. The agent is
// a 100 by 100 square at the centre.
const char kSmallMesh[] =
    "<mesh><mesh3D><verts><vert x=\"0\" y=\"2000\"/><vert x=\"2000\" y=\"2000\"/><vert x=\"0\" "
    "y=\"0\"/><vert x=\"2000\" y=\"0\"/></verts><tris><tri edge0StartVert=\"0\" "
    "edge1StartVert=\"1\" edge2StartVert=\"2\"/><tri edge0StartVert=\"1\" edge1StartVert=\"3\" "
    "edge2StartVert=\"2\" edge2Connection=\"0\"/></tris></mesh3D><agents><agent name=\"7\" "
    "x=\"1000\" y=\"1000\"><vert x=\"-50\" y=\"-50\"/><vert x=\"-50\" y=\"50\"/><vert x=\"50\" "
    "y=\"50\"/><vert x=\"50\" y=\"-50\"/></agent></agents></mesh>";

// The cast to the concrete Root is unchecked, so it holds only while the exported function returns
// that type.
uint64_t LiveLibraryObjects()
{
    return static_cast<platform::pathengine::Root*>(DllExport_GetIPathEngine(nullptr))
        ->LiveObjectCount();
}

// A file that cannot be opened reads as an empty string, so a later search in it fails the test
// instead of crashing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DevToolsTest : public CollisionFixture
{
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        MakeWorld(1, 9, 200);
        // The closing slash is needed because file names are appended directly to the folder.
        folder = collisiontest::WorkFolder() + "/dev/";
        std::filesystem::create_directories(folder);
        collision().SetDeveloperFolder(folder);
    }
    std::string folder;
};
} // namespace

TEST_F(DevToolsTest, TimingTestWritesItsLinesAndRefusesDamagedFiles)
{
    CollisionSystemImpl& c = collision();
    const uint64_t live = LiveLibraryObjects();
    PathEngineStringOutputStream out;
    // The size leaves out the literal's terminating zero.
    ASSERT_TRUE(c.RunTimingTestOnBuffer(kSmallMesh, sizeof(kSmallMesh) - 1, 20, &out));
    const std::string& text = out.GetString();
    for (const char* label : {" updating context preprocess from fresh - ",
                              " updating context preprocess after moving one agent - ",
                              " testLineCollision - ", " testLineCollision_XY - ",
                              " firstCollision - ", " firstCollision max query time - "})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    EXPECT_EQ(LiveLibraryObjects(), live);

    const std::string whole(kSmallMesh);
    // In order: no bytes, a file cut in half, a triangle naming vertices 7 and 99999999 where only
    // vertex 0 exists, a coordinate beyond 32 bits, and 4096 opening brackets.
    const std::string damaged[] = {
        "",
        whole.substr(0, whole.size() / 2),
        "<mesh><mesh3D><verts><vert x=\"0\" y=\"0\"/></verts><tris><tri edge0StartVert=\"0\" "
        "edge1StartVert=\"7\" edge2StartVert=\"99999999\"/></tris></mesh3D></mesh>",
        "<mesh><mesh3D><verts><vert x=\"99999999999\" y=\"0\"/></verts></mesh3D></mesh>",
        std::string(4096, '<'),
    };
    for (const std::string& bytes : damaged)
    {
        PathEngineStringOutputStream refused;
        EXPECT_FALSE(c.RunTimingTestOnBuffer(bytes.data(), bytes.size(), 20, &refused));
        EXPECT_TRUE(refused.GetString().empty());
    }
    EXPECT_EQ(LiveLibraryObjects(), live);

    // From the file beside the program into "benchmark.txt"; a missing file does nothing.
    c.RunTimingTest();
    EXPECT_FALSE(std::filesystem::exists(folder + "benchmark.txt"));
    std::ofstream(folder + "ba_performancetest6.xml", std::ios::binary) << kSmallMesh;
    c.RunTimingTest();
    EXPECT_NE(ReadFile(folder + "benchmark.txt").find(" firstCollision - "), std::string::npos);
    std::ofstream(folder + "ba_performancetest6.xml", std::ios::binary) << "<mesh>";
    // The earlier successful run left this file; without removing it the last check would fail
    // whatever the run did.
    std::filesystem::remove(folder + "benchmark.txt");
    c.RunTimingTest();
    EXPECT_FALSE(std::filesystem::exists(folder + "benchmark.txt"));
}

TEST_F(DevToolsTest, MeshExportNamesTheStaffContextsAgentsAndTheStressTestCleansUp)
{
    CollisionSystemImpl& c = collision();
    const uint64_t live = LiveLibraryObjects();
    c.TestMesh();
    EXPECT_EQ(LiveLibraryObjects(), live);

    // A locked column gives frontier agents, which stand in the staff context.
    for (int32_t row = 0; row < 9; ++row)
        SetFlags(row * 9, GROUNDCELL_LOCKED);
    // The flags changed after the world was set up, so the environment is brought up to date
    // before the export.
    c.RefreshEnvironment();
    auto keeper = Make("keeper", "animals", 800.0f, 800.0f, 20.0f, 30.0f);
    ASSERT_TRUE(c.AddGameObject(keeper));
    c.FixObject(keeper);
    c.ExportGroundMesh();
    const std::string xml = ReadFile(folder + "groundmesh.xml");
    EXPECT_EQ(xml.rfind("<mesh>", 0), 0u);
    // Point 9 is column 0 of row 1, one of the locked points.
    EXPECT_NE(xml.find("<agent name=\"f9\""), std::string::npos);
    EXPECT_NE(xml.find("<agent name=\"" + std::to_string(keeper->GetId()) + "\""), std::string::npos);
    // The export loads again as a mesh with its agents.
    PathEngineStringOutputStream out;
    EXPECT_TRUE(c.RunTimingTestOnBuffer(xml.data(), xml.size(), 5, &out));
}
