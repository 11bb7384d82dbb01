/*
 * Builds the surroundings the focus tests run in by resetting and filling the program's global
 * systems. UseStore swaps in the fixture definitions and rescans the graphics, MakeWorld empties
 * the object manager and lays out a fresh grid, and MakeObject then adds actors to that world.
 * Objects have to be made after MakeWorld, which destroys the existing ones. A failed ASSERT in
 * these void helpers only returns from the helper, so the calling test carries on unless it checks
 * for the failure.
 */
#include "game/focus/tests/FocusTestSupport.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NifStream.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace focustest
{
namespace
{
constexpr const char* kSurfaces[] = {"rocksoutheast", "rockeast", "rocknortheast", "rocknorth",
                                     "snow",          "grass",    "sand",          "earth",
                                     "path",          "mud",      "gravel",        "swamp"};

} // namespace

void UseStore(const std::string& variant)
{
    // Assigning a whole new store drops the definitions and directories of the variant used
    // before.
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/focus/tests/fixtures/" +
                                   variant);
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(fs::path(WorkFolder()), kSurfaces);
    // The tests release every resource after themselves: scan again for a full table.
    ASSERT_TRUE(GRAPHICDATA().Initialize());
}

void MakeWorld(int32_t cells)
{
    LEVELEDITOR().SetActive(false);
    GAMEOBJECTMANAGER().DestroyAllObjects();
    ASSERT_TRUE(WORLD().Initialize(1, cells, 100.0f));
    // Follows the world's Initialize because the partition lies over the grid set up there.
    ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(false));
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    // Default settings replace whatever an earlier test left behind.
    terraform.GetSettings() = TerraformToolSettings();
    terraform.Reset();
}

std::shared_ptr<GameObject> MakeObject(const std::string& name, Kind kind, float x, float y,
                                       float radius)
{
    std::shared_ptr<GameObject> object =
        GAMEOBJECTMANAGER().CreateObject(name, "buildings", false, 0);
    EXPECT_TRUE(object->AddBoolVariable("actor", true));
    // Absence is what marks this kind: the variable is left out, not set to zero, while
    // "influenceradius" is still added below.
    if (kind != NoInfluence)
    {
        EXPECT_TRUE(object->AddFloatVariable("maxinfluenceradius", 1000.0f));
    }
    EXPECT_TRUE(object->AddFloatVariable("influenceradius", radius));
    if (kind == HeatRadiator)
    {
        EXPECT_TRUE(object->AddBoolVariable("heatradiator", true));
    }
    if (kind == CoolingUnit)
    {
        EXPECT_TRUE(object->AddBoolVariable("coolingunit", true));
    }
    // Set before AddObject, so that the partition receives the object already standing at (x, y).
    if (NiPoint3* at = object->FindVec3Variable(TRANSLATION))
        *at = NiPoint3(x, y, 0.0f);
    EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(object)) << name;
    return object;
}

std::string TgaImage()
{
    // An 18-byte header; bytes left at zero mean no image ID and no colour map.
    std::string bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    // Width and height are 16-bit little-endian, so 1 goes in the low byte.
    bytes[12] = 1;
    bytes[14] = 1;
    bytes[16] = 24;
    // One pixel in blue, green, red order, making 21 bytes in all.
    bytes += std::string("\x40\x80\xC0", 3);
    return bytes;
}
void WriteArrowScene()
{
    // The arrays are handed to NiTriShapeData and not deleted here, so they must come from new[].
    auto* points = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(10, 0, 0), NiPoint3(0, 0, 30)};
    auto* uv = new NiPoint2[3]{NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(0, 1)};
    auto* triangles = new uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(3, points, nullptr, nullptr, uv, 1, 0, 1, triangles));
    shape->AddProperty(new NiMaterialProperty);
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(0x1000);
    shape->AddProperty(alpha);
    auto* colors = new NiVertexColorProperty;
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    shape->AddProperty(colors);
    NiPointer<NiNode> root = new NiNode;
    root->SetName("arrow");
    root->AttachChild(shape);
    fs::create_directories(fs::path(WorkFolder()) / "cast");
    NifStream stream;
    stream.InsertObject(root);
    // The relative path reaches the folder created above only while WorkFolder() is the working
    // directory.
    ASSERT_TRUE(stream.SaveFile("cast/arrow.nif"));
    ASSERT_TRUE(GRAPHICDATA().Initialize());
}
} // namespace focustest
