/*
 * Takes a picture of the running level through a temporary camera object and rebuilds the
 * registrations of all game objects. TakeLevelShot makes its checks first, then changes shared
 * settings of the camera, graphic and GUI systems, draws one frame through a LevelShotScreen and
 * puts the saved values back. The path that SaveSquareShot answers goes on to RegisterLevelShot,
 * which matches it against the root folders of the graphic-resource table. ReloadObjects works on
 * its own: it takes each object out of three systems, refreshes it and files it again.
 */
#include "game/devtools/LevelShot.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTexture.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/construction/FenceBuildController.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/ScreenshotWriter.h"
#include "game/gui/GUIImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/Application.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace devtools
{
namespace
{
namespace fs = std::filesystem;

// A variable the object does not have counts as false. The lookup stands left of the && because it
// fills found, which is read after it.
bool Flag(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindBoolVariable(id, found) && found;
}

// Destroys the temporary camera object when the shot ends, whichever way it ends, so that no
// save game collects it.
class TemporaryObject
{
public:
    explicit TemporaryObject(std::shared_ptr<GameObject> object) : m_Object(std::move(object)) {}
    // Destroys by id while m_Object still holds the object, so the id can be read whatever the
    // manager has done with it meanwhile.
    ~TemporaryObject()
    {
        if (m_Object)
            GAMEOBJECTMANAGER().DestroyObject(m_Object->GetId());
    }
    // A copy would destroy the same id a second time.
    TemporaryObject(const TemporaryObject&) = delete;
    TemporaryObject& operator=(const TemporaryObject&) = delete;

private:
    std::shared_ptr<GameObject> m_Object;
};

class RendererScreen : public LevelShotScreen
{
public:
    // The scene is updated even without a renderer; only the drawing is skipped then. Colour and
    // depth are cleared before BeginFrame so that nothing of the frame before shows through.
    void DrawFrame(NiCamera* camera, float gameTime) override
    {
        GraphicSystemImpl& graphics = GRAPHICSYSTEM();
        graphics.UpdateFrame(camera, gameTime);
        NiRenderer* renderer = NiRenderer::GetRenderer();
        if (!renderer)
            return;
        renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        renderer->BeginFrame();
        graphics.Render(camera, false);
        renderer->EndFrame();
    }
    std::string SaveSquareShot(const std::u16string& folder, const std::u16string& name) override
    {
        // A fresh copy of the data has no pictures yet: the folder is made on the first shot.
        platform::CreateDirectory(WideToNarrow(folder));
        GraphicSystemImpl& graphics = GRAPHICSYSTEM();
        const ScreenshotWriter* writer = graphics.GetScreenshotWriter();
        if (!writer)
            return {};
        // The path is composed here because SaveScreenshot's result is not used: whether a file
        // lies at this path after the call decides between the resolved path and "".
        const std::u16string written = ComposeScreenshotPath(folder, name, platform::GetLocalDateTime()) +
                                       writer->GetExtension();
        const std::string file = WideToNarrow(written);
        graphics.SaveScreenshot(folder, name, nullptr, false, true);
        return platform::FileExists(file) ? platform::ResolvePath(file) : std::string();
    }
};
} // namespace

// The folders are cut first, so that a dot in a folder's name cannot shorten the result:
// "maps.old/zoo" gives "zoo", and "maps/zoo.v2.xml" gives "zoo.v2". A name without slash or dot
// stays as it is.
std::u16string LevelShotName(const std::u16string& levelFile)
{
    std::u16string name = levelFile;
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

LevelShotScreen& GameLevelShotScreen()
{
    static RendererScreen screen;
    return screen;
}

// Every early return lies before the first changed setting, so a failed check has nothing to put
// back except the temporary object, which its guard destroys.
LevelShotResult TakeLevelShot(LevelShotScreen& screen)
{
    if (!shell::InGame())
        return LevelShotResult::NoGame;
    std::shared_ptr<GameObject> object =
        GAMEOBJECTMANAGER().CreateObject("levelshot", "camera", true, 0);
    if (!object)
        return LevelShotResult::NoObject;
    const TemporaryObject temporary(object);
    if (!Flag(*object, CAMERA))
    {
        LogFiles& log = LOGFILES();
        log.m_File = u"Test";
        log.m_Line = 359;
        log.LogConsoleArgs(false, u"game pObj (#,#) is no valid camera object",
                           NarrowToWide(object->GetName()),
                           NarrowToWide(object->GetFolder()));
        return LevelShotResult::NotACamera;
    }
    CameraSystemImpl& cameras = CAMERASYSTEM();
    NiCamera* master = cameras.GetMasterCamera();
    if (!master)
        return LevelShotResult::NoMasterCamera;
    // The height at which the view spans the map: half the map divided by the frustum's top.
    const float top = master->GetViewFrustum().m_fTop;
    // Written as a negated comparison so that a NaN is refused together with zero and negative
    // values; top is a divisor below.
    if (!(top > 0.0f))
        return LevelShotResult::NoFrustum;

    LEVELEDITOR().Close();
    GUIImpl& gui = GUI();
    // The earlier state is kept because the tips may have been disabled already; the end puts this
    // value back instead of simply enabling them.
    const bool tipsDisabled = gui.AreToolTipsDisabled();
    gui.SetToolTipsDisabled(true);

    // With a map 200 wide and a frustum top of 0.5 the camera stands at (100, 100) and 100 / 0.5 =
    // 200 high; from there the view reaches 200 * 0.5 = 100 to each side, just the half map.
    const float half = WORLD().GetWorldSize() * 0.5f;
    if (NiPoint3* translation = object->FindVec3Variable(TRANSLATION))
        *translation = NiPoint3(half, half, half / top);
    if (NiPoint3* rotation = object->FindVec3Variable(ROTATION))
    {
        // Minus a quarter turn in radians. The wrap covers x and y too, which keep the values the
        // object came with.
        rotation->z = -std::numbers::pi_v<float> / 2.0f;
        WrapToPeriod(&rotation->x);
        WrapToPeriod(&rotation->y);
        WrapToPeriod(&rotation->z);
    }
    if (NiPoint3* heading = object->FindVec3Variable(HEADING))
    {
        bool found = false;
        const float pitch = object->FindFloatVariable(STARTPITCH, found);
        // STARTPITCH is in degrees and the heading in radians: 90 becomes about 1.571. Without the
        // variable the pitch is 0.
        heading->y = (found ? pitch : 0.0f) * std::numbers::pi_v<float> / 180.0f;
    }
    if (NiPoint3* offset = object->FindVec3Variable(OFFSET))
        offset->x = offset->z = 0.0f;

    // Has to be read before SetMaster replaces it; the end makes this camera the master again.
    const uint32_t masterId = cameras.GetMaster();
    cameras.AddCamera(object);
    cameras.SetMaster(object->GetId());
    // Comes after the variables above are set, so that the camera is updated from the new position
    // and angles.
    cameras.UpdateCamera(object);

    // Everything is drawn from that height: both distance multipliers up for the one frame.
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    const float farFactor = graphics.m_FarDistanceFactor;
    const float hideFactor = graphics.m_HideDistanceFactor;
    graphics.m_FarDistanceFactor = graphics.m_HideDistanceFactor = kLevelShotDistanceFactor;
    GraphicSettings& settings = GetGraphicSettings();
    const bool icons = settings.IsEnabled(GraphicSettings::ICONS);
    settings.SetFeature(GraphicSettings::ICONS, false);

    const AISystemImpl& ai = AISYSTEM();
    // The master camera is asked for anew, since master still points to the one from before
    // SetMaster. The time is ticks times seconds per tick: 250 ticks of 0.04 s are 10 s.
    screen.DrawFrame(cameras.GetMasterCamera(),
                     static_cast<float>(ai.GetTickCount()) * ai.GetSecondsPerTick());
    const std::string written =
        screen.SaveSquareShot(kLevelShotFolder, LevelShotName(XMLDOCUMENT().GetLevelFileName()));
    if (!written.empty())
        RegisterLevelShot(written);

    // The camera leaves the camera system while its object still exists; the guard destroys the
    // object only on return.
    cameras.RemoveCamera(object->GetId());
    cameras.SetMaster(masterId);
    cameras.UpdateAllCameras();
    graphics.m_FarDistanceFactor = farFactor;
    graphics.m_HideDistanceFactor = hideFactor;
    settings.SetFeature(GraphicSettings::ICONS, icons);

    gui.SetToolTipsDisabled(tipsDisabled);
    LEVELEDITOR().Toggle(false);
    return LevelShotResult::Taken;
}

bool RegisterLevelShot(const std::string& file)
{
    // The character goes through unsigned char because toupper and tolower are undefined for
    // negative values, which a plain char above 127 may have.
    const auto recase = [](std::string text, int (*convert)(int))
    {
        for (char& c : text)
            c = static_cast<char>(convert(static_cast<unsigned char>(c)));
        return text;
    };
    const fs::path picture(file);
    const std::string extension = picture.extension().string();
    // "Zoo.dds" gives the kind "DDS" and, below, the name "zoo". The empty test is needed because
    // substr(1) throws on an empty string.
    const std::string kind = recase(extension.empty() ? "" : extension.substr(1), std::toupper);
    // Pictures only: the kinds the table loads as textures.
    const int32_t kindCode = GraphicDataImpl::KindFromString(kind);
    if (kindCode < GRAPHICDATA_BMP || kindCode > GRAPHICDATA_DDS)
        return false;
    const std::string name = recase(picture.stem().string(), std::tolower);
    GraphicDataImpl& data = GRAPHICDATA();
    const std::vector<std::string>& roots = data.GetRootFolders();
    for (size_t root = 0; root < roots.size(); ++root)
    {
        // The same form of path the start-up scan records.
        const std::string listed = roots[root] + "/levelshots/" + picture.filename().string();
        // Compares the files themselves and not the spelling, so case and separators do not
        // matter. With the error code a root without such a file is passed over instead of
        // throwing.
        std::error_code error;
        if (!fs::equivalent(platform::ResolvePath(listed), picture, error))
            continue;
        data.AddEntry("levelshots", name, recase(listed, std::tolower), kind,
                      static_cast<int32_t>(root));
        return data.Exists(name, "levelshots");
    }
    return false;
}

// The copy also holds a reference to each object, so none can vanish during the loop. Empty
// entries are left out and not counted.
size_t ReloadObjects()
{
    // A copy in id order: the steps below may file and unfile objects.
    std::vector<std::shared_ptr<GameObject>> objects;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object)
            objects.push_back(object);
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    for (const std::shared_ptr<GameObject>& object : objects)
    {
        const uint32_t id = object->GetId();
        // Comes first, because the flags, distances and fence ends used below are read from the
        // refreshed variables.
        object->SetBuiltInVariables(true, true);
        GRAPHICSYSTEM().RemoveObject(id);
        COLLISIONSYSTEM().RemoveGameObject(id);
        AISYSTEM().RemoveObject(id);
        // The re-read file may change the sizes and looks of the life stages.
        if (Flag(*object, ANIMAL))
            AnimalAgeController::UpdateMorphState(object);
        object->ReadDistanceSettings();
        if (Flag(*object, FENCE))
        {
            // A fence is snapped while it is out of the collision system and filed only
            // afterwards, with its final place. A missing end counts as the origin.
            const NiPoint3* front = object->FindVec3Variable(FRONTTRANSLATION);
            const NiPoint3* back = object->FindVec3Variable(BACKTRANSLATION);
            const NiPoint3 zero(0.0f, 0.0f, 0.0f);
            FenceBuildController::SnapToGround(object, front ? *front : zero,
                                               back ? *back : zero, false, true);
        }
        COLLISIONSYSTEM().AddGameObject(object);
        AISYSTEM().AttachControllers(object);
        GRAPHICSYSTEM().AddObject(object);
    }
    return objects.size();
}
} // namespace devtools
