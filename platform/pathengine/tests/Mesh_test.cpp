// The walkable mesh: the partitioned square of the world, the "xml" form with its stored agents,
// positions on and near the mesh, lines through faces and corners, and saved paths.
#include "PathTestSupport.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

using pathtest::PathEngineTest;
using pathtest::StringStream;

namespace
{
// The collision system's fallback mesh when no partitioned square could be built.
const char kBuiltInMesh[] =
    "<mesh><mesh3D><verts><vert x=\"0\" y=\"49600\"/><vert x=\"49600\" y=\"49600\"/><vert x=\"0\" "
    "y=\"0\"/><vert x=\"49600\" y=\"0\"/></verts><tris><tri edge0StartVert=\"0\" edge1StartVert=\"1\" "
    "edge2StartVert=\"2\"/><tri edge0StartVert=\"1\" edge1StartVert=\"3\" edge2StartVert=\"2\" "
    "edge2Connection=\"0\"/></tris></mesh3D></mesh>";

// Faces given as lists, for meshes other than the partitioned square.
struct FaceList : iFaceVertexMesh
{
    std::vector<int32_t> xy;      // x, y per vertex
    std::vector<int32_t> corners; // three per face
    // Integer division drops a trailing group of fewer than three corners, so an emptied list
    // gives 0 faces.
    int32_t faces() const override { return int32_t(corners.size() / 3); }
    int32_t vertices() const override { return int32_t(xy.size() / 2); }
    // Returned unchecked, so the damage cases can hand the mesh builder an index such as 9 or -1
    // exactly as stored.
    int32_t vertexIndex(int32_t f, int32_t k) const override { return corners[size_t(3 * f + k)]; }
    int32_t vertexX(int32_t v) const override { return xy[size_t(2 * v)]; }
    int32_t vertexY(int32_t v) const override { return xy[size_t(2 * v + 1)]; }
    std::vector<float> z;         // per vertex when given, else 0
    // Once z holds anything it is indexed by vertex, so it needs one entry for each vertex. Meshes
    // that stay flat leave it empty.
    float vertexZ(int32_t v) const override { return z.empty() ? 0.0f : z[size_t(v)]; }
    int32_t faceAttribute(int32_t, int32_t) const override { return -1; }
};

// Three of the four 100-unit squares of (0, 0)-(200, 200): the top right one is missing.
FaceList LShape()
{
    FaceList l;
    // Vertices go in column by column, so vertex 3 * i + j lies at (100 * i, 100 * j); vertex 5 is
    // (100, 200).
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
        {
            l.xy.push_back(100 * i);
            l.xy.push_back(100 * j);
        }
    // The pairs are column and row. Square (1, 1) is left out, so vertex 8 at (200, 200) belongs
    // to no face.
    for (auto [i, j] : {std::pair{0, 0}, {1, 0}, {0, 1}})
    {
        const int32_t b = i * 3 + j;
        // Both triangles run clockwise and share the diagonal from b to b + 4. For b = 3 they are
        // 3, 4, 7 and 3, 7, 6, which cover (100, 0)-(200, 100).
        l.corners.insert(l.corners.end(), {b, b + 1, b + 4, b, b + 4, b + 3});
    }
    return l;
}
} // namespace

TEST(PartitionedSquare, DescribesTwoClockwiseTrianglesPerSquare)
{
    // Two partitions a side make four squares of 640, hence 2 * 4 faces and 3 * 3 vertices.
    const cPartitionedSquare square(0, 0, 640, 2);
    EXPECT_EQ(square.faces(), 8);
    EXPECT_EQ(square.vertices(), 9);
    // Square 0 (base vertex 0): even face 0, 4, 3 and odd face 0, 1, 4; square 2 starts a column.
    EXPECT_EQ((std::vector<int32_t>{square.vertexIndex(0, 0), square.vertexIndex(0, 1), square.vertexIndex(0, 2)}),
              (std::vector<int32_t>{0, 4, 3}));
    EXPECT_EQ((std::vector<int32_t>{square.vertexIndex(1, 0), square.vertexIndex(1, 1), square.vertexIndex(1, 2)}),
              (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(square.vertexIndex(5, 0), 3); // square 2 starts the second column: b = 2 + 1
    // Vertices are numbered up each column, three to a column: vertex 4 is column 1, row 1, and
    // vertex 2 is the top of column 0, at y = 2 * 640.
    EXPECT_EQ(square.vertexX(4), 640);
    EXPECT_EQ(square.vertexY(4), 640);
    EXPECT_EQ(square.vertexY(2), 1280);
    EXPECT_EQ(square.vertexZ(3), 0.0f);
    EXPECT_EQ(square.faceAttribute(3, 0), -1);
    // Face 8 is one past the last of the eight and gives -1 instead of a vertex.
    EXPECT_EQ(square.vertexIndex(8, 0), -1);
}

TEST_F(PathEngineTest, WorldSquareCoversTheWholeWorld)
{
    // Three tiles of 33 cells of 200: spacing 640 and 30 partitions, 19200 units a side.
    iMesh* mesh = Square((200 * 32) / 10, 3 * 10);
    ASSERT_NE(mesh, nullptr);
    // 30 * 30 squares with two triangles each.
    EXPECT_EQ(mesh->getNumberOf3DFaces(), 1800);
    // The outer edge and the corners count as on the mesh; the next loop shows that one unit
    // further, 19201 or -1, does not.
    for (auto [x, y] : {std::pair{0, 0}, {19200, 19200}, {1, 19199}, {9600, 640}})
        EXPECT_GE(At(mesh, x, y).cell, 0) << x << "," << y;
    for (auto [x, y] : {std::pair{19201, 0}, {-1, 5}, {5, 20000}})
        EXPECT_EQ(At(mesh, x, y).cell, -1) << x << "," << y;
    // Neighbouring faces are connected both ways.
    for (int32_t f = 0; f < mesh->getNumberOf3DFaces(); f += 97)
        for (int32_t e = 0; e < 3; ++e)
        {
            const int32_t n = mesh->get3DFaceConnection(f, e);
            // A negative connection means that no face lies across this edge, as at the border of
            // the square.
            if (n < 0)
                continue;
            bool back = false;
            // The neighbour may have the shared edge at a different index, so its three edges are
            // all tried.
            for (int32_t k = 0; k < 3; ++k)
                back = back || mesh->get3DFaceConnection(n, k) == f;
            EXPECT_TRUE(back) << f;
        }
    EXPECT_TRUE(errors.entries.empty());
}

TEST_F(PathEngineTest, BuiltInMeshLoads)
{
    // The length is passed to the loader as a plain 296, so this ties that number to the text
    // without its closing zero byte.
    ASSERT_EQ(sizeof(kBuiltInMesh) - 1, 296u);
    iMesh* mesh = root->loadMeshFromBuffer("xml", kBuiltInMesh, 296, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNumberOf3DFaces(), 2);
    // Edge k runs from corner k to the next one. Edge 2 of face 1 goes from vertex 2 to vertex 1,
    // and edge 1 of face 0 goes from 1 to 2, so they are the same edge seen from both sides.
    EXPECT_EQ(mesh->get3DFaceConnection(1, 2), 0);
    EXPECT_EQ(mesh->get3DFaceConnection(0, 1), 1); // the one-sided connection is made mutual
    // (49600, 0) is vertex 3, which only face 1 uses, and (0, 49600) is vertex 0, which only face
    // 0 uses, so the expected cells are unambiguous.
    EXPECT_EQ(At(mesh, 49600, 0).cell, 1);
    EXPECT_EQ(At(mesh, 0, 49600).cell, 0);
    EXPECT_EQ(At(mesh, 49601, 0).cell, -1);
}

TEST_F(PathEngineTest, XmlFormKeepsFacesConnectionsAndStoredAgents)
{
    iMesh* mesh = Square(100, 4);
    iShape* octagon = Octagon(40);
    iShape* box = Box(30, 10, 0.5);
    iAgent* a = mesh->placeAgent(octagon, At(mesh, 120, 230));
    iAgent* b = mesh->placeAgent(box, At(mesh, 310, 90));
    mesh->storeNamedAgent(a, "c12");
    // The quotes, angle brackets and ampersand would break the attribute if they were written
    // unescaped.
    mesh->storeNamedAgent(b, "say \"<&>\"");
    StringStream first;
    mesh->saveGround("xml", &first);

    iMesh* copy = root->loadMeshFromBuffer("xml", first.text.data(), uint32_t(first.text.size()), nullptr);
    ASSERT_NE(copy, nullptr) << (errors.entries.empty() ? "" : errors.entries.back());
    ASSERT_EQ(copy->getNumberOf3DFaces(), mesh->getNumberOf3DFaces());
    for (int32_t f = 0; f < mesh->getNumberOf3DFaces(); ++f)
        for (int32_t k = 0; k < 3; ++k)
        {
            // The heights are output arguments the call requires; the comparison below is of the
            // returned positions.
            int32_t z1, z2;
            EXPECT_EQ(copy->get3DFaceConnection(f, k), mesh->get3DFaceConnection(f, k));
            EXPECT_EQ(copy->get3DFaceVertex(f, k, z1), mesh->get3DFaceVertex(f, k, z2));
        }
    ASSERT_EQ(copy->getNumberOfStoredAgents(), 2);
    // Stored agents keep the order in which they were stored, so index 1 is the box.
    iAgent* b2 = copy->getStoredAgent(1);
    EXPECT_EQ(b2->getPosition(), b->getPosition());
    ASSERT_EQ(b2->getShape()->size(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        int32_t x1, y1, x2, y2;
        b2->getShape()->vertex(i, x1, y1);
        box->vertex(i, x2, y2);
        // The corners must agree exactly and in the same order, although the box was turned by 0.5
        // before it was saved.
        EXPECT_EQ(std::pair(x1, y1), std::pair(x2, y2));
    }
    EXPECT_EQ(copy->getStoredAgent(2), nullptr);
    // Saved again, the copy gives the same text (names and quoting included).
    StringStream second;
    copy->saveGround("xml", &second);
    // Names are not read back through the interface here, so comparing the two texts is what
    // checks them.
    EXPECT_EQ(second.text, first.text);
    // A destroyed agent leaves the store.
    a->destroy();
    EXPECT_EQ(mesh->getNumberOfStoredAgents(), 1);
    EXPECT_TRUE(errors.entries.empty());
}

TEST_F(PathEngineTest, ManyStoredAgentsLoadAndGoWithTheirMesh)
{
    std::string text =
        "<mesh><mesh3D><verts><vert x=\"0\" y=\"0\"/><vert x=\"0\" y=\"10000\"/><vert x=\"10000\" "
        "y=\"10000\"/><vert x=\"10000\" y=\"0\"/></verts><tris><tri edge0StartVert=\"0\" "
        "edge1StartVert=\"1\" edge2StartVert=\"2\"/><tri edge0StartVert=\"0\" edge1StartVert=\"2\" "
        "edge2StartVert=\"3\" edge0Connection=\"0\"/></tris></mesh3D><agents>";
    // The agents stand at x = 10 to 5009 on y = 20, each a square of 10 units, well inside the
    // 10000-unit ground.
    for (int i = 0; i < 5000; ++i)
        text += "<agent name=\"a" + std::to_string(i) + "\" x=\"" + std::to_string(10 + i) +
                "\" y=\"20\"><vert x=\"-5\" y=\"-5\"/><vert x=\"-5\" y=\"5\"/><vert x=\"5\" "
                "y=\"5\"/><vert x=\"5\" y=\"-5\"/></agent>";
    text += "</agents></mesh>";
    iMesh* mesh = root->loadMeshFromBuffer("xml", text.data(), uint32_t(text.size()), nullptr);
    ASSERT_NE(mesh, nullptr) << (errors.entries.empty() ? "" : errors.entries.back());
    ASSERT_EQ(mesh->getNumberOfStoredAgents(), 5000);
    iAgent* last = mesh->getStoredAgent(4999);
    ASSERT_NE(last, nullptr);
    // The last index, 4999, gives x = 10 + 4999, which shows that the order of the text was kept.
    EXPECT_EQ(last->getPosition().x, 5009);
    // The agents are not destroyed one by one: the mesh goes while it still stores all 5000, and
    // this must raise no report.
    mesh->destroy();
    EXPECT_TRUE(errors.entries.empty());
}

TEST_F(PathEngineTest, DamagedXmlIsRefusedWithAReport)
{
    // The undamaged text must load first. Otherwise the refusals below could come from a fault in
    // the text itself and would prove nothing.
    const std::string good =
        "<mesh><mesh3D><verts><vert x=\"0\" y=\"0\"/><vert x=\"0\" y=\"100\"/><vert x=\"100\" y=\"100\"/>"
        "<vert x=\"100\" y=\"0\"/></verts><tris><tri edge0StartVert=\"0\" edge1StartVert=\"1\" "
        "edge2StartVert=\"2\"/><tri edge0StartVert=\"0\" edge1StartVert=\"2\" edge2StartVert=\"3\" "
        "edge0Connection=\"0\"/></tris></mesh3D><agents><agent name=\"a\" x=\"50\" y=\"20\"><vert x=\"-5\" "
        "y=\"-5\"/><vert x=\"-5\" y=\"5\"/><vert x=\"5\" y=\"5\"/><vert x=\"5\" y=\"-5\"/></agent></agents></mesh>";
    iMesh* ok = root->loadMeshFromBuffer("xml", good.data(), uint32_t(good.size()), nullptr);
    ASSERT_NE(ok, nullptr) << (errors.entries.empty() ? "" : errors.entries.back());
    EXPECT_EQ(ok->getNumberOfStoredAgents(), 1);
    ok->destroy();
    // Every cut of the text is refused.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(root->loadMeshFromBuffer("xml", good.data(), uint32_t(n), nullptr), nullptr) << n;

    // Replaces the first occurrence only, in a copy of the good text. For example, x="100" y="0"
    // first matches at the fourth vertex, because the third has y="100".
    auto with = [&](const std::string& from, const std::string& to)
    {
        std::string t = good;
        const size_t at = t.find(from);
        // A pattern that is not found is reported here; replace then throws std::out_of_range,
        // since npos lies past the end of the text.
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // Each entry breaks one rule of the form. Face 1 has corners 0, 2, 3, so its edge 0 (0 to 2)
    // is the one shared with face 0, while edge 1 (2 to 3) lies on the border and cannot be
    // connected.
    const std::string damaged[] = {
        with("x=\"100\" y=\"0\"", "x=\"1e2\" y=\"0\""),                       // not an integer
        with("x=\"100\" y=\"0\"", "x=\"99999999999\" y=\"0\""),               // beyond 32 bits
        with("x=\"100\" y=\"0\"", "x=\"16777217\" y=\"0\""),                  // beyond the mesh range
        with("edge2StartVert=\"3\"", "edge2StartVert=\"4\""),                 // no such vertex
        with("edge2StartVert=\"3\"", "edge2StartVert=\"-1\""),
        with("edge1StartVert=\"2\" edge2StartVert=\"3\"", "edge1StartVert=\"3\" edge2StartVert=\"2\""), // anticlockwise
        with("edge2StartVert=\"3\"", "edge2StartVert=\"2\""),                 // degenerate
        with("edge0Connection=\"0\"", "edge0Connection=\"7\""),               // no such face
        with("edge0Connection=\"0\"", "edge1Connection=\"0\""),               // not a shared edge
        with("edge0Connection=\"0\"", "edge0Connection=\"1\""),               // itself
        with("<tris>", "<tris><tri edge0StartVert=\"0\" edge1StartVert=\"1\" edge2StartVert=\"2\"/>"), // edge twice
        with("<tris>", "<trisx>"),                                          // mismatched tags
        with("name=\"a\"", "name=\"&bogus;\""),                             // unknown entity
        with("name=\"a\"", ""),                                             // nameless agent
        with("<vert x=\"5\" y=\"5\"/><vert x=\"5\" y=\"-5\"/></agent>", "</agent>"), // two corners
        with("x=\"50\" y=\"20\">", "x=\"500\" y=\"20\">"),                  // stored agent off the mesh
        with("</mesh3D>", "</mesh3D><mesh3D/>"),                            // two mesh3D
        std::string(40, '<'),
        "<mesh>" + std::string(30, ' ') + "</mesh>",                        // no mesh3D
        "<root/>",
        "",
    };
    size_t refused = 0;
    for (const std::string& t : damaged)
    {
        // Taken anew for each text, so that a report left by an earlier refusal cannot pass for
        // this one's.
        const size_t before = errors.entries.size();
        iMesh* m = root->loadMeshFromBuffer("xml", t.data(), uint32_t(t.size()), nullptr);
        // An accepted text is named in the failure and its mesh destroyed, then the loop goes on,
        // so one run shows every text that got through.
        if (m)
        {
            ADD_FAILURE() << "accepted: " << t;
            m->destroy();
            continue;
        }
        ++refused;
        EXPECT_GT(errors.entries.size(), before) << t;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the report begins with this prefix.
        EXPECT_EQ(errors.entries.back().rfind("NonFatal: loadMeshFromBuffer: ", 0), 0u) << errors.entries.back();
    }
    EXPECT_EQ(refused, std::size(damaged));
    // Forty tags opened and never closed, to try deep nesting.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<a>";
    EXPECT_EQ(root->loadMeshFromBuffer("xml", deep.data(), uint32_t(deep.size()), nullptr), nullptr);
    // These bytes load as "xml"; here only the name of the form is wrong.
    EXPECT_EQ(root->loadMeshFromBuffer("bin", good.data(), uint32_t(good.size()), nullptr), nullptr);
    EXPECT_EQ(root->loadMeshFromBuffer("xml", nullptr, 10, nullptr), nullptr);
}

TEST_F(PathEngineTest, FaceContentIsChecked)
{
    FaceList faces = LShape();
    const iFaceVertexMesh* list[] = {&faces};
    iMesh* mesh = root->buildMeshFromContent(list, 1, nullptr);
    ASSERT_NE(mesh, nullptr);
    // Three squares of two faces. The unused vertex 8 does not stop the mesh from being built.
    EXPECT_EQ(mesh->getNumberOf3DFaces(), 6);

    struct Case
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*damage)(FaceList&);
    };
    // The indices refer to the intact L shape: corners[4] is the second corner of face 1, and 9 is
    // one past the last vertex. The face 0, 1, 4 repeats face 0 and so uses its directed edges a
    // second time.
    const Case cases[] = {
        {"vertex out of range", [](FaceList& f) { f.corners[4] = 9; }},
        {"negative vertex", [](FaceList& f) { f.corners[0] = -1; }},
        {"anticlockwise face", [](FaceList& f) { std::swap(f.corners[1], f.corners[2]); }},
        {"same edge twice", [](FaceList& f) { f.corners.insert(f.corners.end(), {0, 1, 4}); }},
        {"no faces", [](FaceList& f) { f.corners.clear(); }},
        {"vertex beyond the range", [](FaceList& f) { f.xy[0] = 1 << 25; }},
    };
    for (const Case& c : cases)
    {
        // A fresh shape for each case keeps one case's damage out of the next.
        FaceList damaged = LShape();
        c.damage(damaged);
        const iFaceVertexMesh* one[] = {&damaged};
        const size_t before = errors.entries.size();
        EXPECT_EQ(root->buildMeshFromContent(one, 1, nullptr), nullptr) << c.name;
        EXPECT_GT(errors.entries.size(), before) << c.name;
    }
    const iFaceVertexMesh* none[] = {nullptr};
    EXPECT_EQ(root->buildMeshFromContent(none, 1, nullptr), nullptr);
    // Unknown options are reported and ignored.
    const char* options[] = {"frobnicate", "true", nullptr};
    const size_t before = errors.entries.size();
    EXPECT_NE(root->buildMeshFromContent(list, 1, options), nullptr);
    // The option's name and value together give a single report, and the mesh is still built.
    EXPECT_EQ(errors.entries.size(), before + 1);
}

TEST_F(PathEngineTest, LinesFollowTheFacesOfAMeshThatIsNotConvex)
{
    FaceList faces = LShape();
    const iFaceVertexMesh* list[] = {&faces};
    iMesh* mesh = root->buildMeshFromContent(list, 1, nullptr);
    const cPosition topLeft = At(mesh, 50, 150);
    ASSERT_GE(topLeft.cell, 0);
    // Through the inner corner (100, 100) into the bottom right square: on the mesh.
    const int32_t end = mesh->getCellForEndOfLine(topLeft, 160, 40);
    EXPECT_EQ(end, At(mesh, 160, 40).cell);
    // The comparison above would also hold if both cells were -1, so this asserts that the end
    // really is on the mesh.
    EXPECT_GE(end, 0);
    // Across the missing square: off the mesh although both ends are on it.
    EXPECT_EQ(mesh->getCellForEndOfLine(At(mesh, 50, 160), 160, 50), -1);
    // Here the end point itself lies in the missing square.
    EXPECT_EQ(mesh->getCellForEndOfLine(topLeft, 150, 150), -1);
    // Along the inner edge, and to a corner of the mesh.
    EXPECT_GE(mesh->getCellForEndOfLine(At(mesh, 100, 180), 100, 100), 0);
    EXPECT_GE(mesh->getCellForEndOfLine(topLeft, 0, 0), 0);
    // A shape may not cross the gap either, and the mesh edge is what it meets.
    iShape* s = Octagon(10);
    Prepare(mesh, s);
    // Starts at a valid-looking 0, so the -1 expected below must have been written by the query.
    int32_t cell = 0;
    iCollisionInfo* info = mesh->firstCollision(s, nullptr, At(mesh, 50, 160), 160, 50, cell);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(cell, -1);
    // No agent is named because the shape met the edge of the mesh.
    EXPECT_EQ(info->getCollidingAgent(), nullptr);
    int32_t x0, y0, x1, y1;
    info->getCollidingLine(x0, y0, x1, y1);
    // The line is an edge of the missing square, the outside on its right.
    EXPECT_TRUE((x0 == 100 || y0 == 100) && (x1 == 100 || y1 == 100));
    // The cross product is negative when (150, 150), the middle of the missing square, lies right
    // of the line. For (100, 100) to (100, 200) it is 0 * 50 - 100 * 50 = -5000. The 64-bit casts
    // keep the products from being formed in 32 bits.
    EXPECT_LT((int64_t(x1) - x0) * (150 - y0) - (int64_t(y1) - y0) * (150 - x0), 0);
}

TEST_F(PathEngineTest, PositionsOnAndNearTheMesh)
{
    const char text[] =
        "<mesh><mesh3D><verts><vert x=\"0\" y=\"0\" z=\"100\"/><vert x=\"0\" y=\"1000\" z=\"100\"/>"
        "<vert x=\"1000\" y=\"0\" z=\"300\"/></verts><tris><tri edge0StartVert=\"0\" edge1StartVert=\"1\" "
        "edge2StartVert=\"2\"/></tris></mesh3D></mesh>";
    iMesh* mesh = root->loadMeshFromBuffer("xml", text, sizeof(text) - 1, nullptr);
    ASSERT_NE(mesh, nullptr);
    // Queried from above the ground (100 at x = 0, rising to 300 at x = 1000).
    EXPECT_EQ(mesh->positionFor3DPoint(500, 100, 250).cell, 0);
    // The ground at x = 500 is 200 high: a query from 250 finds it, while one from 150 starts
    // below it and finds nothing.
    EXPECT_EQ(mesh->positionFor3DPoint(500, 100, 150).cell, -1);
    EXPECT_FLOAT_EQ(mesh->heightAtPosition(mesh->positionFor3DPoint(500, 100, 1000)), 200.0f);
    EXPECT_EQ(mesh->positionFor3DPoint(600, 600, 1000).cell, -1); // beyond the hypotenuse
    // Around the heights of the corners: the face is found where the ground at the point is
    // not above the query, wherever the query lies against the highest and lowest corner.
    const struct
    {
        // The ground height is 100 + x / 5. At (999, 1) it is 299.8, so 299 misses and 300 finds
        // the face; at (10, 10) it is 102, and at (5, 995) it is 101.
        int32_t x, y, z, cell;
    } fromAbove[] = {{1000, 0, 300, 0}, {1000, 0, 299, -1}, {1000, 0, 301, 0},
                     {999, 1, 299, -1}, {999, 1, 300, 0},   {0, 0, 100, 0},
                     {0, 0, 99, -1},    {10, 10, 101, -1},  {10, 10, 102, 0},
                     {0, 1000, 101, 0}, {5, 995, 100, -1}};
    for (const auto& c : fromAbove)
        EXPECT_EQ(mesh->positionFor3DPoint(c.x, c.y, c.z).cell, c.cell) << c.x << ", " << c.y << ", " << c.z;

    iMesh* square = Square(250, 4); // (0, 0)-(1000, 1000)
    const cPosition left = square->positionNear3DPoint(-50, 500, 0, 100, 10);
    // left.cell is compared with itself, so this checks x and y alone; the next line checks the
    // cell.
    EXPECT_EQ(left, (cPosition{0, 500, left.cell}));
    EXPECT_GE(left.cell, 0);
    EXPECT_EQ(square->positionNear3DPoint(-50, 500, 0, 10, 10).cell, -1);
    // The point lies 200 and 300 units outside, about 361 in a straight line, within the range of
    // 400. The nearest point of the mesh is its corner.
    const cPosition corner = square->positionNear3DPoint(1200, 1300, 0, 400, 10);
    EXPECT_EQ(std::pair(corner.x, corner.y), std::pair(1000, 1000));
    EXPECT_EQ(square->positionNear3DPoint(500, 500, 0, 0, 0).x, 500);
    // The horizontal range of 1000 does not help: the ground is 50 below the query and the
    // vertical range is only 10.
    EXPECT_EQ(square->positionNear3DPoint(500, 500, 50, 1000, 10).cell, -1); // ground at 0
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(square->generateRandomPosition().cell, 0);
}

// A ground of 12 × 12 uneven squares cut along alternating diagonals, and a bridge over part
// of it: at every point sampled (the corners among them) the lookups find what a walk over all
// faces finds, the first face holding the point, and from above the highest one.
TEST_F(PathEngineTest, EveryPointFindsTheFacesThatHoldIt)
{
    constexpr int32_t n = 12;
    FaceList mesh3d;
    // A fixed seed gives the same uneven ground on every run, so a failure can be repeated.
    uint32_t seed = 7;
    // Gives -25 to 25. Grid points are 100 apart, so neighbours in a row or column stay at least
    // 50 apart along it and never change places. The unsigned arithmetic wraps by definition.
    auto jitter = [&]
    {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 16) % 51) - 25;
    };
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = 0; j <= n; ++j)
            mesh3d.xy.insert(mesh3d.xy.end(), {100 * i + jitter(), 100 * j + jitter()});
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
        {
            // Each column holds n + 1 = 13 vertices, so right is the same row one column on: for i
            // = 1, j = 2, b is 15 and right is 28.
            const int32_t b = i * (n + 1) + j, right = b + n + 1;
            // Even squares are cut from b to right + 1 and odd ones from b + 1 to right. Both cuts
            // keep the faces clockwise.
            if ((i + j) % 2 == 0)
                mesh3d.corners.insert(mesh3d.corners.end(), {b, b + 1, right + 1, b, right + 1, right});
            else
                mesh3d.corners.insert(mesh3d.corners.end(), {b, b + 1, right, b + 1, right + 1, right});
        }
    // The bridge needs heights, and a z list that is not empty must cover the ground's vertices
    // too.
    mesh3d.z.assign(mesh3d.xy.size() / 2, 0.0f);
    // The bridge's vertices start after the 169 of the ground and share none with it, so the two
    // surfaces overlap in x and y without being joined.
    const int32_t first = int32_t(mesh3d.xy.size() / 2);
    for (int32_t i = 0; i <= 9; ++i)
    {
        mesh3d.xy.insert(mesh3d.xy.end(), {150 + 100 * i, 420, 150 + 100 * i, 560});
        mesh3d.z.insert(mesh3d.z.end(), {500.0f, 500.0f});
    }
    for (int32_t i = 0; i < 9; ++i)
    {
        const int32_t b = first + 2 * i;
        // Vertices b and b + 1 are the lower and upper end of one cross-section, b + 2 and b + 3
        // those of the next. The faces run clockwise, as on the ground.
        mesh3d.corners.insert(mesh3d.corners.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    const iFaceVertexMesh* list[] = {&mesh3d};
    iMesh* mesh = root->buildMeshFromContent(list, 1, nullptr);
    ASSERT_NE(mesh, nullptr);
    const int32_t faces = mesh->getNumberOf3DFaces();
    // 288 ground faces come first, then 18 for the bridge, so a face index of 2 * n * n or more
    // means the bridge.
    ASSERT_EQ(faces, 2 * n * n + 18);
    std::vector<std::array<cPosition, 3>> corners(static_cast<size_t>(faces));
    for (int32_t f = 0; f < faces; ++f)
        for (int32_t k = 0; k < 3; ++k)
        {
            int32_t z = 0;
            corners[size_t(f)][size_t(k)] = mesh->get3DFaceVertex(f, k, z);
        }
    auto holds = [&](int32_t f, int64_t x, int64_t y)
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            const cPosition& a = corners[size_t(f)][size_t(k)];
            const cPosition& b = corners[size_t(f)][size_t((k + 1) % 3)];
            // Faces are clockwise, so a positive cross product puts the point outside this edge.
            // Zero counts as inside: a point on a shared edge or corner is held by each face that
            // touches it, which is why the order among faces matters below.
            if ((int64_t(b.x) - a.x) * (y - a.y) - (int64_t(b.y) - a.y) * (x - a.x) > 0)
                return false;
        }
        return true;
    };
    std::vector<std::pair<int32_t, int32_t>> points;
    // The grid reaches 40 units beyond the nominal ground on each side, so points that no face
    // holds are sampled too.
    for (int32_t x = -40; x <= 100 * n + 40; x += 9)
        for (int32_t y = -40; y <= 100 * n + 40; y += 9)
            points.emplace_back(x, y);
    for (size_t v = 0; v < mesh3d.xy.size() / 2; ++v)
        points.emplace_back(mesh3d.xy[2 * v], mesh3d.xy[2 * v + 1]);
    int on = 0, bridged = 0;
    for (const auto& [x, y] : points)
    {
        int32_t lowest = -1, top = -1;
        float best = 0.0f;
        for (int32_t f = 0; f < faces; ++f)
        {
            if (!holds(f, x, y))
                continue;
            // The position names face f, so this is that face's own height at the point even where
            // the bridge lies over the ground.
            const float h = mesh->heightAtPosition({x, y, f});
            if (lowest < 0)
                lowest = f;
            // Faces are visited in rising order and only a strictly greater height replaces the
            // best, so among equal heights the lowest index stays.
            if (top < 0 || h > best)
            {
                top = f;
                best = h;
            }
        }
        on += lowest >= 0;
        bridged += top >= 2 * n * n;
        // With no horizontal range and a huge vertical one, height excludes nothing and the first
        // face holding the point is expected. Off the mesh both sides are -1.
        EXPECT_EQ(mesh->positionNear3DPoint(x, y, 0, 0, 1 << 30).cell, lowest) << x << ", " << y;
        // The query starts far above the bridge at 500, so where the two overlap the bridge must
        // win.
        EXPECT_EQ(mesh->positionFor3DPoint(x, y, 10000000).cell, top) << x << ", " << y;
    }
    // These two totals make sure the comparisons did not pass merely because the samples missed
    // the ground or the bridge.
    EXPECT_GT(on, 15000);
    EXPECT_GT(bridged, 1000);
}

TEST_F(PathEngineTest, PathBytesRoundTripAndDamagedBytesAreRefused)
{
    iMesh* mesh = Square(100, 4);
    iShape* s = Octagon(20);
    Prepare(mesh, s);
    iPath* path = mesh->findShortestPath(s, nullptr, At(mesh, 10, 30), At(mesh, 390, 300));
    ASSERT_NE(path, nullptr);
    StringStream bytes;
    mesh->savePath(path, &bytes);
    // A count of 4 bytes, then 12 for each point: x, y and cell at 4 bytes apiece. Two points
    // would take 28 bytes.
    ASSERT_EQ(bytes.text.size(), 4u + 12u * uint32_t(path->size()));
    iPath* back = mesh->loadPath(bytes.text.data(), uint32_t(bytes.text.size()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), path->size());
    for (int32_t i = 0; i < path->size(); ++i)
        EXPECT_EQ(back->position(i), path->position(i));
    // Indices just outside the path give a position with cell -1.
    EXPECT_EQ(back->position(-1).cell, -1);
    EXPECT_EQ(back->position(back->size()).cell, -1);

    std::string t = bytes.text;
    // Too short even for the count. The next two lines have one byte too few and one too many, so
    // the size must match the count exactly.
    EXPECT_EQ(mesh->loadPath(t.data(), 3), nullptr);
    EXPECT_EQ(mesh->loadPath(t.data(), uint32_t(t.size() - 1)), nullptr);
    EXPECT_EQ(mesh->loadPath((t + "x").data(), uint32_t(t.size() + 1)), nullptr);
    std::string zero(4, '\0');
    // A count of zero agrees with the length of 4, yet a path without points is refused.
    EXPECT_EQ(mesh->loadPath(zero.data(), 4), nullptr);
    std::string huge = t;
    huge[3] = '\x7f'; // a count far beyond the bytes
    EXPECT_EQ(mesh->loadPath(huge.data(), uint32_t(huge.size())), nullptr);
    std::string off = t;
    // The second byte of x becomes 0x7f, which turns 10 into 32522 on a mesh only 400 wide.
    off[4 + 1] = '\x7f'; // the first point's x far off the mesh
    EXPECT_EQ(mesh->loadPath(off.data(), uint32_t(off.size())), nullptr);
    // A wrong cell is found again from the point.
    std::string cell = t;
    // Byte 8 of a point is the low byte of its cell. Flipping its lowest bit always gives a
    // different number, for example 1 becomes 0, while x and y stay correct.
    cell[4 + 8] = char(cell[4 + 8] ^ 1);
    iPath* fixed = mesh->loadPath(cell.data(), uint32_t(cell.size()));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->position(0).cell, path->position(0).cell);
}
