/*
 * Builds the scene that frame and billboard tests draw, and turns the results into values a test
 * can compare. The fixture saves a small crate model, gives its graphic system a recorder in place
 * of the world-drawing systems, and aims a camera. Crates are then added to both the object
 * manager and the graphic system. Calls that a frame makes to the recorder end up as names in the
 * fixture's log, in call order, while billboard output is read back from the batch geometry as
 * quads. The manager, definition store and settings outlive a test, so teardown resets them.
 */
#pragma once
// The set-up shared by the frame and billboard tests: game objects filed with the game-object
// manager and registered with a graphic system, a camera at the origin looking along +x, and
// the world-drawing calls of the frame recorded by name.
#include "game/graphics/GraphicFrameSiblings.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include <memory>
#include <string>
#include <vector>

namespace graphicstest
{
// A quad of a billboard batch as drawn this frame.
struct DrawnQuad
{
    // Corners 0 and 1 span the bottom edge and corner 3 lies above corner 0; the three
    // measurements below depend on this order.
    NiPoint3 corners[4];
    NiColorA color;
    NiPoint3 Foot() const { return (corners[0] + corners[1]) * 0.5f; }
    float Width() const { return (corners[1] - corners[0]).Length(); }
    float Height() const { return (corners[3] - corners[0]).Length(); }
};

// The quads of the batch of a page (none without the batch).
inline std::vector<DrawnQuad> Quads(const CBillboardSystem& billboards, uint16_t set,
                                    uint16_t texture)
{
    std::vector<DrawnQuad> quads;
    const CBillboardSystem::BillboardBatch* batch = billboards.GetBatch(set, texture);
    if (!batch)
        return quads;
    // Each quad takes four consecutive vertices, so quad 2 reads vertices 8 to 11. The loop is
    // bounded by the batch's quad count, not by the size of the vertex array.
    const NiGeometryData* data = batch->shape->GetModelData();
    for (uint16_t q = 0; q < batch->quadCount; ++q)
    {
        DrawnQuad quad;
        for (int i = 0; i < 4; ++i)
            quad.corners[i] = data->GetVertices()[4 * q + i];
        // Only the first corner's color is kept, so a color that differs between corners would go
        // unnoticed.
        quad.color = data->GetColors()[4 * q];
        quads.push_back(quad);
    }
    return quads;
}

// Logs every call of the frame into the world-drawing systems.
class RecordingSiblings : public GraphicFrameSiblings
{
public:
    explicit RecordingSiblings(std::vector<std::string>& log) : m_Log(log) {}

    void SetPlantCamera(NiCamera*) override { m_Log.push_back("plant camera"); }
    void PlantCameraPass(NiCamera*) override { m_Log.push_back("plant pass"); }
    void UpdatePlants(float) override { m_Log.push_back("plants"); }
    void DrawTrees(NiCamera*) override { m_Log.push_back("trees"); }
    void SetFog(bool on) override { m_Log.push_back(on ? "fog on" : "fog off"); }
    void DrawSky(NiCamera*, bool skydome) override
    {
        m_Log.push_back(skydome ? "sky dome" : "sky");
    }
    void DrawTerrain(NiCamera*) override { m_Log.push_back("terrain"); }
    void DrawWater(NiCamera*) override { m_Log.push_back("water"); }
    void DrawWaterFinal(NiCamera*) override { m_Log.push_back("water final"); }
    void UpdateDeepSeaVolumes(NiCamera*, float, CBillboardSystem*) override
    {
        m_Log.push_back("deep sea");
    }
    void DrawDeepSeaBubbles(NiCamera*) override { m_Log.push_back("bubbles"); }
    void DrawWeatherParticles(NiCamera*) override { m_Log.push_back("weather"); }
    // The attempt is logged even on a miss, which leaves the point untouched. A hit ignores the
    // origin and copies x and y from the direction: (0.5, 0.25, -1) gives (0.5, 0.25, -7), so a
    // test can tell which ray was cast.
    bool PickGround(const NiPoint3&, const NiPoint3& direction, NiPoint3& point) override
    {
        m_Log.push_back("pick ground");
        if (!groundHit)
            return false;
        point = NiPoint3{direction.x, direction.y, -7.0f};
        return true;
    }
    void UpdateFocus(float, NiCamera*) override { m_Log.push_back("focus update"); }
    void DrawFocus(NiCamera*, int32_t pass) override
    {
        m_Log.push_back("focus " + std::to_string(pass));
    }

    bool groundHit = false;

private:
    // Held by reference, so the names land directly in the fixture's vector. They are only
    // appended; a test that checks a single frame has to clear earlier entries first.
    std::vector<std::string>& m_Log;
};

class FrameTest : public GraphicObjectTest
{
protected:
    void SetUp() override
    {
        GraphicObjectTest::SetUp();
        NiNodePtr root = new NiNode;
        root->AttachChild(TexturedShape("crate.dds"));
        ASSERT_TRUE(SaveScene("cast/props/crate.nif", {root}));
        Scan();
        GAMEOBJECTMANAGER().Reset();
        auto recorder = std::make_unique<RecordingSiblings>(log);
        // The plain pointer is taken before the move, which leaves the unique pointer empty. The
        // system owns the recorder from then on.
        siblings = recorder.get();
        system.SetFrameSiblings(std::move(recorder));
        // Looking along +x from the origin, 90 degrees wide and high.
        camera = new NiCamera;
        // The side planes are 1 unit out at distance 1, so a point 50 ahead is in view up to 50 to
        // either side.
        camera->AssignFrustum(ViewFrustum{-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 100000.0f, false});
        camera->Update(0.0f, true);
    }
    void TearDown() override
    {
        // Billboards and objects are taken out of the system before the manager is reset and the
        // camera released. The base teardown comes last, after the work folder has been used for
        // the new store.
        system.TerminateBillboards();
        system.RemoveAllObjects();
        GAMEOBJECTMANAGER().Reset();
        camera = nullptr;
        DATA() = ObjectDefinitionStore(WorkFolder());
        GetGraphicSettings() = GraphicSettings();
        GraphicObjectTest::TearDown();
    }

    // A "crate" at the position with its own hide and far distances, filed and registered.
    std::shared_ptr<GameObject> Crate(uint32_t id, const NiPoint3& at, float hide = 1000.0f,
                                      float far = 10000.0f)
    {
        auto object = std::make_shared<GameObject>("crate", "props", false);
        object->SetId(id);
        Bool(*object, "graphic", true);
        *object->FindVec3VariableByName("translation") = at;
        *object->FindVec3VariableByName("dimension") = NiPoint3{1.0f, 1.0f, 2.0f};
        object->AddFloatVariable("hidedistance", hide);
        object->AddFloatVariable("fardistance", far);
        // Half the hide distance, so the default of 1000 gives 500.
        object->AddFloatVariable("shadowculldistance", hide / 2.0f);
        // Called once all three distances are set, since values added later would not be there for
        // it to read.
        object->ReadDistanceSettings();
        // A failure here is reported but the crate is still returned, because the fatal ASSERT
        // macros need a function returning void.
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        EXPECT_TRUE(system.AddObject(object));
        return object;
    }
    static void Bool(GameObject& o, const char* name, bool value)
    {
        // Tests whether the variable exists, not its value, so one that is already false is
        // overwritten rather than added twice.
        if (bool* v = o.FindBoolVariableByName(name))
            *v = value;
        else
            ASSERT_TRUE(o.AddBoolVariable(name, value)) << name;
    }
    GraphicObject* Graphic(const std::shared_ptr<GameObject>& object)
    {
        return system.GetGraphicObject(object->GetId());
    }

    GraphicSystemImpl system;
    std::vector<std::string> log;
    // Not owned; lets a test set the ground hit on the recorder held by the system.
    RecordingSiblings* siblings = nullptr;
    NiPointer<NiCamera> camera;
};
} // namespace graphicstest
