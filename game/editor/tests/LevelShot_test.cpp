// The level shot (the camera high over the map's centre for one frame, the picture under the
// level's name, everything put back, the temporary camera object gone on every path) and the
// object reload (every object re-read from its object file and registered anew).
#include "engine/main/NiCamera.h"
#include "game/ai/AnimalAgeController.h"
#include "game/data/LogFiles.h"
#include "game/devtools/LevelShot.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/editor/tests/SampleZooData.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/shell/Application.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// What the screen saw while the shot ran.
struct RecordingScreen : devtools::LevelShotScreen
{
    // Copies the global state while the frame is drawn. TakeLevelShot restores it before
    // returning, so a test that looked afterwards would see only the old values. The position and
    // name are copied as well, because the temporary camera object no longer exists by then.
    void DrawFrame(NiCamera* camera, float) override
    {
        ++frames;
        drawnWith = camera;
        master = CAMERASYSTEM().GetMaster();
        iconsDuringShot = GetGraphicSettings().IsEnabled(GraphicSettings::ICONS);
        tipsDisabled = GUI().AreToolTipsDisabled();
        editorActive = LEVELEDITOR().IsActive();
        farFactor = GRAPHICSYSTEM().m_FarDistanceFactor;
        hideFactor = GRAPHICSYSTEM().m_HideDistanceFactor;
        // Held for this call only, so the recorder does not keep the temporary object alive and
        // upset the count of leftovers.
        std::shared_ptr<GameObject> object;
        if (GAMEOBJECTMANAGER().GetObjectPtr(master, object) && object)
        {
            translation = *object->FindVec3Variable(TRANSLATION);
            rotation = *object->FindVec3Variable(ROTATION);
            heading = *object->FindVec3Variable(HEADING);
            name = object->GetName();
        }
    }
    // Writes `picture` to `writeTo` when both are set, as the renderer's screen writes its
    // frame, and answers that file.
    std::string SaveSquareShot(const std::u16string& f, const std::u16string& n) override
    {
        // Noted even when no picture is to be written, which lets a test check the target's name
        // without touching the disk. The empty answer then stands for no file.
        folder = f;
        file = n;
        if (picture.empty() || writeTo.empty())
            return {};
        fs::copy_file(picture, writeTo, fs::copy_options::overwrite_existing);
        return writeTo;
    }
    std::string picture, writeTo;
    int frames = 0;
    NiCamera* drawnWith = nullptr;
    uint32_t master = 0;
    // The flags start at the opposite of what a shot should show, so a frame that was never drawn
    // cannot pass for a correct one.
    bool iconsDuringShot = true, tipsDisabled = false, editorActive = true;
    float farFactor = 0.0f, hideFactor = 0.0f;
    NiPoint3 translation, rotation, heading;
    std::string name;
    std::u16string folder, file;
};

// Sets up a running game with a master camera on a private copy of the sample data. The tests can
// therefore rewrite object files and move pictures, then see how the shot or the reload reacts.
class LevelShot : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editortest::PrepareSampleZoo();
        data = editortest::CopySampleData("levelshot");
        ASSERT_TRUE(editortest::UseDataFolder(data));
        // The data folder must be in use before this, because the camera's values come from
        // init/camera/master.ini in the copy.
        master = GAMEOBJECTMANAGER().CreateObject("master", "camera", true, 0);
        ASSERT_TRUE(master);
        ASSERT_TRUE(CAMERASYSTEM().AddCamera(master));
        CAMERASYSTEM().SetMaster(master->GetId());
        CAMERASYSTEM().UpdateCamera(master);
        // The picture takes its name from this: "zoo.xml" gives "zoo".
        XMLDOCUMENT().SetLevelName(u"zoo.xml");
        shell::InGame() = true;
        // The log setting outlives the test, so the former value is kept for TearDown.
        verbose = LOGFILES().IsVerbose();
        LOGFILES().SetVerbose(true);
        // Switched on so that finding the icons off during the frame, and on again afterwards,
        // proves something.
        GetGraphicSettings().SetFeature(GraphicSettings::ICONS, true);
    }
    void TearDown() override
    {
        // These settings are global and would leak into the next test. The refusal test also calls
        // TearDown and SetUp by hand between its cases, so the pair must be repeatable.
        shell::InGame() = false;
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
        XMLDOCUMENT().SetLevelName(u"");
        LOGFILES().SetVerbose(verbose);
        EditorTest::TearDown();
    }

public:
    static size_t LevelShotObjects()
    {
        size_t count = 0;
        // Adds one for each object with the temporary camera's name and skips empty entries. Zero
        // after a shot means that nothing was left behind.
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            count += object && object->GetName() == "levelshot";
        return count;
    }
    // Replaces the whole file, and the temporary stream closes it at the end of the statement, so
    // a reload right afterwards reads the full text. It is public because the refusal cases call
    // it through a LevelShot reference, which protected access would not allow from a test's
    // derived class.
    void WriteItem(const std::string& file, const std::string& text,
                   const std::string& folder = "camera")
    {
        std::ofstream(fs::path(data) / "init" / folder / file) << text;
    }
    // A file that cannot be opened gives an empty string, so callers check for the text they
    // expect.
    std::string ReadItem(const std::string& file, const std::string& folder)
    {
        std::ifstream in(fs::path(data) / "init" / folder / file);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    std::string data;
    std::shared_ptr<GameObject> master;
    bool verbose = false;
};

TEST_F(LevelShot, PlacesTheCameraOverTheMapsCentreForOneFrameAndPutsEverythingBack)
{
    // Sets the expected height. From height h the view reaches h * top to either side of the
    // centre, so half the map fits at half / top: with half = 100 and top = 0.5 that is 200. The
    // division is why top must be above zero.
    const float top = CAMERASYSTEM().GetMasterCamera()->GetViewFrustum().m_fTop;
    ASSERT_GT(top, 0.0f);
    const float half = WORLD().GetWorldSize() * 0.5f;
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // Two different values, so that restoring them the wrong way round would be noticed.
    graphics.m_FarDistanceFactor = 2.5f;
    graphics.m_HideDistanceFactor = 0.5f;
    // The second shot starts from what the first one left, which shows that the restored state is
    // good enough to shoot again.
    for (int shot = 0; shot < 2; ++shot)
    {
        SCOPED_TRACE(shot);
        RecordingScreen screen;
        EXPECT_EQ(devtools::TakeLevelShot(screen), devtools::LevelShotResult::Taken);
        EXPECT_EQ(screen.frames, 1);
        EXPECT_EQ(screen.name, "levelshot");
        EXPECT_NE(screen.master, master->GetId());
        EXPECT_NE(screen.drawnWith, nullptr);
        EXPECT_FLOAT_EQ(screen.translation.x, half);
        EXPECT_FLOAT_EQ(screen.translation.y, half);
        EXPECT_FLOAT_EQ(screen.translation.z, half / top);
        // Three quarters of a full turn, 270 degrees.
        EXPECT_FLOAT_EQ(screen.rotation.z, 1.5f * std::numbers::pi_v<float>);
        // 89 degrees downwards in radians, about -1.553, one degree short of looking straight
        // down.
        EXPECT_FLOAT_EQ(screen.heading.y, -89.0f * std::numbers::pi_v<float> / 180.0f);
        // No icons, no tool tips and no editor in the picture.
        EXPECT_FALSE(screen.iconsDuringShot);
        EXPECT_TRUE(screen.tipsDisabled);
        EXPECT_FALSE(screen.editorActive);
        // Everything drawn from that height.
        EXPECT_FLOAT_EQ(screen.farFactor, devtools::kLevelShotDistanceFactor);
        EXPECT_FLOAT_EQ(screen.hideFactor, devtools::kLevelShotDistanceFactor);
        // The same name both times: the later picture replaces the earlier.
        EXPECT_EQ(screen.folder, u"cast\\levelshots");
        EXPECT_EQ(screen.file, u"zoo");
        // Put back; the temporary camera object is gone.
        EXPECT_EQ(CAMERASYSTEM().GetMaster(), master->GetId());
        EXPECT_FLOAT_EQ(graphics.m_FarDistanceFactor, 2.5f);
        EXPECT_FLOAT_EQ(graphics.m_HideDistanceFactor, 0.5f);
        EXPECT_TRUE(GetGraphicSettings().IsEnabled(GraphicSettings::ICONS));
        EXPECT_FALSE(GUI().AreToolTipsDisabled());
        EXPECT_EQ(LevelShotObjects(), 0u);
    }
}

TEST_F(LevelShot, RefusesWithoutAGameACameraObjectAMasterCameraOrAViewHeight)
{
    using Result = devtools::LevelShotResult;
    struct Case
    {
        const char* what;
        Result expected;
        // A plain function pointer, so the lambdas cannot capture the fixture and receive it as an
        // argument.
        void (*prepare)(LevelShot&);
    };
    const Case cases[] = {
        {"no game", Result::NoGame, [](LevelShot&) { shell::InGame() = false; }},
        {"not a camera", Result::NotACamera,
         [](LevelShot& t) { t.WriteItem("levelshot.ini", "camera=0\nstartpitch=-89\n"); }},
        {"no master camera", Result::NoMasterCamera,
         [](LevelShot&) { CAMERASYSTEM().SetMaster(0); }},
        {"flat view", Result::NoFrustum,
         [](LevelShot&)
         {
             // Changes a copy of the frustum and assigns it back. With a top of zero there is no
             // height from which the map would fit.
             NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
             ViewFrustum flat = camera->GetViewFrustum();
             flat.m_fTop = 0.0f;
             camera->AssignFrustum(flat);
         }},
    };
    bool fresh = true; // the fixture's own set-up serves the first case
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A case leaves its damage behind, such as a rewritten object file or a missing master, so
        // the next one needs a new set-up.
        if (!fresh)
        {
            TearDown();
            SetUp();
        }
        fresh = false;
        // Ties a message found below to this case and not to an earlier one.
        guitest::ResetLogs();
        c.prepare(*this);
        // Read after the preparation, since one case sets the master to 0 itself and the refused
        // shot must leave it at that.
        const uint32_t before = CAMERASYSTEM().GetMaster();
        RecordingScreen screen;
        EXPECT_EQ(devtools::TakeLevelShot(screen), c.expected);
        EXPECT_EQ(screen.frames, 0);
        EXPECT_EQ(CAMERASYSTEM().GetMaster(), before);
        EXPECT_EQ(LevelShotObjects(), 0u);
        EXPECT_FALSE(GUI().AreToolTipsDisabled());
        const bool logged = guitest::LogText("console.log").find(
                                "game pObj (levelshot,camera) is no valid camera object") !=
                            std::string::npos;
        // The message belongs to the wrong object type alone; the other refusals must not write
        // it.
        EXPECT_EQ(logged, c.expected == Result::NotACamera);
    }
}

TEST_F(LevelShot, AWrittenPictureIsFoundByTheSelectionsWithoutARestart)
{
    // The table was filled at start-up, before the shot: it does not know the picture yet.
    const fs::path shots = fs::path(data) / "cast" / "levelshots";
    const std::string picture = (fs::path(data) / "shot.png").string();
    // Moving the picture away does two jobs: the folder now lacks it, and the recorder has a real
    // image to copy back as the shot's result.
    fs::rename(shots / "zoo.png", picture);
    // Drops the entries read at start-up. Otherwise the old entry for "zoo" would satisfy the
    // checks after the shot.
    GRAPHICDATA().ClearGroup("levelshots");
    ASSERT_FALSE(GRAPHICDATA().Exists("zoo", "levelshots"));

    RecordingScreen screen;
    screen.picture = picture;
    screen.writeTo = (shots / "zoo.png").string();
    ASSERT_EQ(devtools::TakeLevelShot(screen), devtools::LevelShotResult::Taken);
    // Asked for in a different spelling from the file's, so the lookup must ignore case.
    ASSERT_TRUE(GRAPHICDATA().Exists("Zoo", "LevelShots"));
    EXPECT_EQ(GRAPHICDATA().GetKind("zoo", "levelshots"), GRAPHICDATA_PNG);
    // The root index must lead to the cast folder of the test's copy, not merely to some folder
    // that also has such a picture.
    const std::vector<std::string>& roots = GRAPHICDATA().GetRootFolders();
    EXPECT_EQ(roots.at(static_cast<size_t>(GRAPHICDATA().GetRootIndex("zoo", "levelshots"))),
              data + "/cast");
    // The picture loads as a texture, as the level selection asks for it.
    EXPECT_NE(GRAPHICDATA().GetTexture("zoo", "levelshots"), nullptr);
    GRAPHICDATA().ReleaseResource("zoo", "levelshots");

    // Only a picture in a cast folder's "levelshots" is taken, and only a picture.
    fs::copy_file(picture, shots / "elsewhere.txt");
    // Each case breaks one condition. The first is a real picture in the wrong place, the second
    // has the same bytes in the right folder but a text file's extension, and the third has a
    // proper path with no file behind it.
    struct Case
    {
        std::string file;
        const char* name;
    };
    const Case refused[] = {
        {picture, "shot"},                              // outside the cast folders
        {(shots / "elsewhere.txt").string(), "elsewhere"}, // no picture
        {(shots / "missing.png").string(), "missing"},  // not written
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(devtools::RegisterLevelShot(c.file));
        EXPECT_FALSE(GRAPHICDATA().Exists(c.name, "levelshots"));
    }
}

TEST_F(LevelShot, TheNameIsTheLevelFileWithoutFolderAndExtension)
{
    // The folder ends at the backslash and just the last dot starts the extension, so
    // "level\a.b.xml" gives "a.b". A name without a dot stays whole, and an empty one stays empty.
    for (const auto& [file, name] : {std::pair{u"zoo.xml", u"zoo"}, {u"level\\a.b.xml", u"a.b"},
                                     {u"plain", u"plain"}, {u"", u""}})
        EXPECT_EQ(devtools::LevelShotName(file), name);
}

TEST_F(LevelShot, ReloadReadsEveryObjectFileAgain)
{
    const size_t objects = GAMEOBJECTMANAGER().GetObjects().size();
    std::ifstream in(fs::path(data) / "init" / "camera" / "master.ini");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Swaps eight characters for eight. The sample file must contain this text, because replace
    // throws when the search finds nothing.
    text.replace(text.find("zoom=1.2"), 8, "zoom=2.5");
    WriteItem("master.ini", text);
    EXPECT_EQ(devtools::ReloadObjects(), objects);
    bool found = false;
    // Read through the pointer obtained before the reload, so the existing object has to take the
    // new value; a new object in its place would not do.
    EXPECT_FLOAT_EQ(master->FindFloatVariable(ZOOM, found), 2.5f);
    EXPECT_TRUE(found);
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjects().size(), objects);
}

TEST_F(LevelShot, ReloadGivesAnAnimalTheLookOfItsReReadFile)
{
    const std::shared_ptr<GameObject> zebra =
        GAMEOBJECTMANAGER().CreateObject("zebra", "animal", true, 0);
    ASSERT_TRUE(zebra);
    bool found = false;
    // A newborn of a species that comes of age after a year: half the size.
    devtools::ReloadObjects();
    EXPECT_FLOAT_EQ(zebra->FindFloatVariable(MORPHSCALE, found), 0.5f);
    EXPECT_EQ(zebra->FindMorphStateVariable(MORPHSTATE, found), AnimalAgeController::kMorphYoung);
    // The file now has it grown up at once.
    std::string text = ReadItem("zebra.ini", "animal");
    // The line end is part of the search, which makes it 13 characters and keeps a longer number
    // starting with 1 from matching.
    const size_t ability = text.find("ageability=1\n");
    ASSERT_NE(ability, std::string::npos);
    text.replace(ability, 13, "ageability=0\n");
    WriteItem("zebra.ini", text, "animal");
    devtools::ReloadObjects();
    // Same animal, same age: only the file changed, so the step from 0.5 to 1.0 comes from the
    // re-read value.
    EXPECT_FLOAT_EQ(zebra->FindFloatVariable(MORPHSCALE, found), 1.0f);
}

} // namespace
