/*
 * Runs the drag tools: fences, bridges, catwalks, rails, gates, ways and the ground and terraform
 * brushes. StartTool creates the tool's objects or loads its brush settings, UpdateCursor moves
 * them with the mouse and picks the marker texture, and CommitStep turns a click into a drawing by
 * a build controller or into a placed gate. A structure tool has two objects: the preview, whose
 * id goes back to the build system, and the cursor post in m_CursorPost, which is used for
 * snapping and overlap tests; for a gate both are one object. Initialize has to run first, as it
 * fills the settings records and creates the controllers. EndTool drops the state of one tool,
 * while Shutdown also releases settings and controllers.
 */
#include "game/construction/BuildTools.h"

#include "game/ai/AISystemImpl.h"
#include "game/construction/BuildController.h"
#include "game/construction/BuildControllerManager.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/GlobalNames.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

TAMBER_DEFINE_SYSTEM(BUILDTOOLS, BuildTools)

namespace
{
using ToolObjectPtr = BuildTools::ObjectPtr;

// atan(1) is a quarter of pi.
const float kToolPi = 4.0f * std::atan(1.0f);
constexpr char16_t kSourceFile[] = u"Source\\BuildTools";
constexpr const char* kToolFenceFolder = "fence";
// Input codes of the held left mouse button and of the key that pauses the bulldozer.
constexpr int32_t kHeldButton = KEY_MOUSE_LEFT;
constexpr int32_t kBulldozerPause = 16;
// Side parts of a free-standing jambless gate stand this many DIMENSION x from its centre.
constexpr float kGateRailOffset = 1.2f;

// Id 0 stands for "no object" and gives null without a lookup. The tools keep ids between mouse
// events and resolve them anew each time, so the result has to be tested before use.
ToolObjectPtr ToolResolve(uint32_t id)
{
    ToolObjectPtr object;
    if (id != 0)
        GAMEOBJECTMANAGER().GetObjectById(id, object);
    return object;
}

// The found flag is dropped, so a caller cannot tell a missing variable from a stored one.
NiPoint3 ToolVec3(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindVec3Variable(id, found);
}

// Writes the variable, adding it under the name when the object lacks it.
void ToolSetVec3(GameObject& object, int32_t id, const char* name, const NiPoint3& value)
{
    if (NiPoint3* stored = object.FindVec3Variable(id))
        *stored = value;
    else
        object.AddVec3Variable(name, value);
}

// A missing variable counts as 0, so an object without DEEPNESS, for example, is not lowered into
// the ground.
float FloatOf(const GameObject& object, int32_t id)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : 0.0f;
}

std::string StringOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindStringVariable(id, found);
}

// The z component of ROTATION is the turn about the vertical axis, in radians.
float Heading(const GameObject& object)
{
    return ToolVec3(object, ROTATION).z;
}

// Brings an angle into the range from 0 up to, but not including, two pi. fmod keeps the sign, so
// -pi/2 stays -pi/2 and becomes 3pi/2 by the added period. The last test catches a tiny negative
// angle whose sum rounds to the full period.
float Wrapped(float angle)
{
    const float period = 2.0f * kToolPi;
    angle = std::fmod(angle, period);
    if (angle < 0.0f)
        angle += period;
    return angle >= period ? 0.0f : angle;
}

// The two # marks in the text take the item and the folder. The line is handed in by the caller,
// so the log entry tells the places that create objects apart.
void ToolLogNotFound(const char16_t* text, const std::string& item, const std::string& folder,
                     uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
    log.LogDebugArgs(false, text, NarrowToWide(item), NarrowToWide(folder));
}

// The item names of a folder in ascending order (an unknown folder has none).
std::vector<std::string> ItemNames(const ObjectDefinitionStore& store, const std::string& folder)
{
    std::vector<std::string> items;
    const uint32_t count = store.CountObjectFiles(folder);
    for (uint32_t i = 0; i < count; ++i)
        items.push_back(store.GetObjectFileName(i, folder));
    return items;
}

// Registers a new object with the collision system, its AI controllers and the graphics.
void Register(const ToolObjectPtr& object, bool graphic)
{
    // Collision comes first and graphics last, the same order BuildSystemImpl::CreateObject keeps.
    COLLISIONSYSTEM().AddGameObject(object);
    AISYSTEM().AttachControllers(object);
    if (graphic)
        GRAPHICSYSTEM().AddObject(object);
}

// Places the object on the ground at (x, y), turned to the heading, and finishes it.
uint32_t PlaceGrounded(const ToolObjectPtr& object, float x, float y, float heading)
{
    float height = 0.0f;
    WORLD().GetHeightAt(x, y, height);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // The position is set before the object is registered, the heading after it. FinishPlacement
    // follows with true, so the item's parameters are not read again over the values the object
    // has by now.
    collision.PlaceObjectAgent(object, x, y, height);
    collision.AddGameObject(object);
    collision.RefreshGameObject(object, Wrapped(heading));
    AISYSTEM().AttachControllers(object);
    GRAPHICSYSTEM().AddObject(object);
    BUILDSYSTEM().FinishPlacement(object->GetId(), true);
    // Parts made by the tools themselves are not paid for, so undo books nothing for them.
    UNDOSYSTEM().SetUnbooked(object->GetId());
    return object->GetId();
}
} // namespace

// The build system's calls ---------------------------------------------------------------------

uint32_t BuildTools::CreateObject(const std::string& name, const std::string& folder,
                                  const NiPoint3& position, float heading, int16_t sex, bool adult,
                                  bool mutation)
{
    return BUILDSYSTEM().CreateObject(name, folder, position.x, position.y, position.z, heading,
                                      sex, adult, mutation);
}

bool BuildTools::FinishPlacement(uint32_t objectId, bool keepVariables)
{
    return BUILDSYSTEM().FinishPlacement(objectId, keepVariables);
}

// The second argument is ignored: a removal through this call never refunds the price.
void BuildTools::DeleteObject(uint32_t objectId, bool)
{
    BUILDSYSTEM().RemoveObject(objectId, false);
}

std::string BuildTools::GetToolName()
{
    return BUILDSYSTEM().GetToolName();
}

// Life cycle -----------------------------------------------------------------------------------

BuildTools::BuildTools() = default;

// The brush shape belongs to the path-finding library, which may be gone at process exit;
// Shutdown destroys it while the library is there.
BuildTools::~BuildTools() = default;

// Builds one settings record for each terraform item and each ground surface, keyed by name, which
// StartTool later looks up by item. Without terraform items or without surfaces it answers false
// and m_Controllers stays unset, which is why the other methods test that pointer.
bool BuildTools::Initialize()
{
    ClearSettings();
    TERRAFORMSYSTEM().GetSettings().SelectSurface(TerraformSystemImpl::kSnowSurface);
    m_GroundBrushX = m_GroundBrushY = kBrushSize;
    m_TerraformBrushX = m_TerraformBrushY = kBrushSize;

    ObjectDefinitionStore& store = DATA();
    const std::vector<std::string> terraform = ItemNames(store, names::FolderTerraform);
    if (terraform.empty())
        return false;
    for (const std::string& item : terraform)
    {
        auto settings = std::make_unique<TerraformToolSettings>();
        settings->SetTool(item);
        m_Settings[item] = std::move(settings);
    }
    const std::vector<std::string>& surfaces = GROUNDSURFACEMANAGER().m_SurfaceNames;
    if (surfaces.empty())
    {
        // The terraform records made above go again, so a failed start leaves no half-filled
        // table.
        ClearSettings();
        return false;
    }
    for (const std::string& surface : surfaces)
    {
        // Surfaces share the map with the terraform items; a surface of the same name would
        // replace the item's record.
        auto settings = std::make_unique<TerraformToolSettings>();
        settings->SetTool(surface);
        m_Settings[surface] = std::move(settings);
    }
    // The bulldozer is a terraform tool without an item of its own.
    if (!m_Settings.count(names::TerraformBulldozer))
    {
        auto bulldozer = std::make_unique<TerraformToolSettings>();
        bulldozer->SetTool(names::TerraformBulldozer);
        m_Settings[names::TerraformBulldozer] = std::move(bulldozer);
    }
    m_Controllers = std::make_unique<BuildControllerManager>();
    return true;
}

// Releases the settings, the brush shape and the controllers. Of the cursor post only the id is
// reset; no object is destroyed here.
void BuildTools::Shutdown()
{
    ClearSettings();
    if (m_BrushShape)
        COLLISIONSYSTEM().DestroyShape(m_BrushShape);
    // Cleared so that a later EndTool or second Shutdown does not destroy the same shape again.
    m_BrushShape = nullptr;
    m_Controllers.reset();
    m_CursorPost = 0;
    m_Folder.clear();
    m_Tool.clear();
    m_Bulldozing = false;
}

void BuildTools::ClearSettings()
{
    m_Settings.clear();
}

// Null for an unknown name. The record stays owned by m_Settings, so the pointer must not be kept
// beyond ClearSettings.
const TerraformToolSettings* BuildTools::FindSettings(const std::string& name) const
{
    auto it = m_Settings.find(name);
    return it == m_Settings.end() ? nullptr : it->second.get();
}

// Returns the price of the first record with this surface. 0 means either no such record or a
// price of 0.
int32_t BuildTools::FindSettingsValue(int32_t surface) const
{
    for (const auto& [name, settings] : m_Settings)
        if (settings->m_Surface == surface)
            return settings->m_Price;
    return 0;
}

// Tools ----------------------------------------------------------------------------------------

uint32_t BuildTools::CreateLogged(const std::string& item, const std::string& folder, uint32_t line)
{
    // The item is checked before the manager is asked to create it. An unknown item and a failed
    // creation end alike: one log entry and id 0.
    const ToolObjectPtr object = ConfigObject::ItemExists(item, folder)
                                     ? GAMEOBJECTMANAGER().CreateObject(item, folder, true, 0)
                                     : nullptr;
    if (!object)
    {
        ToolLogNotFound(u"# in # not found", item, folder, line);
        return 0;
    }
    return object->GetId();
}

// The tools own a single brush shape, so the old one is destroyed before its successor is made.
// The size is fixed at creation; each change of the brush size needs a new shape.
void BuildTools::ReplaceBrushShape(float size)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    if (m_BrushShape)
        collision.DestroyShape(m_BrushShape);
    m_BrushShape = collision.CreateOctagonShape(size);
}

// Resetting the id makes a repeated call harmless. Code that turns the post into a finished object
// must set m_CursorPost to 0 itself, or the next call here would destroy that object.
void BuildTools::DestroyCursorPost()
{
    if (m_CursorPost != 0)
        GAMEOBJECTMANAGER().DestroyObject(m_CursorPost);
    m_CursorPost = 0;
}

// Starts a tool and returns the id of the object that follows the mouse. Ground tools have no such
// object and return 0 even when they start, so 0 alone does not mean failure. An empty tool name
// leaves the running tool as it is.
uint32_t BuildTools::StartTool(const std::string& tool, const std::string& folder,
                               const std::string& item)
{
    if (tool.empty())
        return 0;
    DestroyCursorPost();
    m_Tool = tool;
    m_Folder = folder;
    std::string texture;
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    // Switched off first, so that changing from a brush to a fence or way does not leave the old
    // brush active.
    terraform.SetActive(false);
    terraform.GetSettings().m_Rectangle = false;

    const bool groundTool = tool == "terraformtool" || tool == "groundtool";
    if (groundTool)
    {
        const TerraformToolSettings* record = FindSettings(item);
        if (!record)
            return 0;
        terraform.SetActive(true);
        TerraformToolSettings& settings = terraform.GetSettings();
        // The record is copied into the terraform system's live settings. The cursor position and
        // later size changes alter the copy; the record in m_Settings keeps its values for the
        // next start.
        settings = *record;
        // A rectangular brush shows the texture with "_q" appended, any other the plain base name.
        texture = record->m_BaseName + (record->m_Rectangle ? "_q" : "");
        // The ground folder and the terraform tools remember separate brush sizes. These are
        // references, so the limit is stored too: a kept size of 8 with a maximum of 5 becomes 5
        // and stays 5 for the next item, even if that one allows 8.
        float& x = folder == names::FolderGround ? m_GroundBrushX : m_TerraformBrushX;
        float& y = folder == names::FolderGround ? m_GroundBrushY : m_TerraformBrushY;
        x = std::min(x, record->m_MaxSizeX);
        y = std::min(y, record->m_MaxSizeY);
        settings.SetSize(x, y);
        // Only the bulldozer gets a shape here, because it searches for objects under the brush.
        // The larger half size is taken so that a brush of unequal sides is searched to its longer
        // reach.
        if (folder != names::FolderGround && record->m_Kind == TerraformToolSettings::Bulldozer)
            ReplaceBrushShape(std::max(settings.m_HalfSizeX, settings.m_HalfSizeY));
    }

    const GraphicSystemImpl::GroundPoint mouse = GRAPHICSYSTEM().m_MouseGroundPoint;
    if (!mouse.valid)
        return 0;
    uint32_t id = 0;
    NiPoint3 point(mouse.x, mouse.y, mouse.z);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    if (tool == "fencetool" || tool == "bridgetool" || tool == "catwalktool" || tool == "railtool")
    {
        id = CreateLogged(item, folder, 427);
        ToolObjectPtr object = ToolResolve(id);
        if (!object)
            return 0;
        // A gate serves as its own cursor post. The object made from the chosen item only supplies
        // the name and is destroyed; the object of that name from the fence folder then becomes
        // both preview and m_CursorPost, provided the graphic data knows it.
        const bool gate = object->GetBoolVariable(GATE);
        if (gate)
        {
            const std::string name = object->GetName();
            objects.DestroyObject(id);
            if (!GRAPHICDATA().Exists(name, kToolFenceFolder))
            {
                ToolLogNotFound(u"# in # not found!", name, kToolFenceFolder, 443);
                return 0;
            }
            id = CreateLogged(name, kToolFenceFolder, 451);
            object = ToolResolve(id);
            if (!object)
                return 0;
            m_CursorPost = id;
            FOCUSSYSTEM().SetFocus(object, true);
        }
        // DEEPNESS sinks the object below the ground point: with the ground at 10 and a DEEPNESS
        // of 2 it is placed at 8.
        NiPoint3 at = point;
        at.z -= FloatOf(*object, DEEPNESS);
        collision.PlaceObjectAgent(object, at.x, at.y, at.z);
        collision.AddGameObject(object);
        // Only a gate goes to the graphics at this point. For the other structures the post
        // created below is what gets shown.
        if (gate)
            GRAPHICSYSTEM().AddObject(object);
        AISYSTEM().AttachControllers(object);
        if (!gate)
        {
            // The post belonging to an item is found by suffix: "_f" for a jambless rail,
            // otherwise "_j", so an item "a" needs "a_j" in the fence folder.
            const std::string postItem =
                item + (object->GetBoolVariable(JAMBLESSRAIL) ? "_f" : "_j");
            const ToolObjectPtr post = ToolResolve(CreateLogged(postItem, kToolFenceFolder, 500));
            if (!post)
            {
                // The tool does not start: its first object goes again.
                objects.DestroyObject(id);
                return 0;
            }
            m_CursorPost = post->GetId();
            // The post is lowered by its own DEEPNESS, which may differ from that of the preview.
            NiPoint3 postAt = point;
            postAt.z -= FloatOf(*post, DEEPNESS);
            collision.PlaceObjectAgent(post, postAt.x, postAt.y, postAt.z);
            Register(post, true);
            FOCUSSYSTEM().SetFocus(post, true);
        }
        texture = "mfree";
    }
    else if (tool == "waytool")
    {
        id = CreateLogged(item, folder, 531);
        const ToolObjectPtr object = ToolResolve(id);
        if (!object)
            return 0;
        collision.PlaceObjectAgent(object, point.x, point.y, point.z);
        collision.AddGameObject(object);
        AISYSTEM().AttachControllers(object);
        m_TerraformBrushX = m_TerraformBrushY = 1.0f;
        terraform.GetSettings().SelectSurface(TerraformSystemImpl::kPathSurface);
        texture = "waytool";
    }
    BUILDSYSTEM().SetFocusTexture(texture);
    return id;
}

// Follows the mouse. If a controller's Hover answers true, the move belongs to it and nothing here
// changes. Otherwise a ground tool moves its brush centre, and a structure tool moves its post,
// then the preview, and picks the marker texture from what the post overlaps.
void BuildTools::UpdateCursor(uint32_t preview, const NiPoint3& point)
{
    if (m_Controllers && m_Controllers->Hover())
        return;
    const bool groundTool = m_Tool == "terraformtool" || m_Tool == "groundtool";
    if (groundTool)
    {
        TerraformToolSettings& settings = TERRAFORMSYSTEM().GetSettings();
        settings.m_CenterX = point.x;
        settings.m_CenterY = point.y;
        // With m_Bulldozing set and the button held, each mouse move clears the area at the new
        // centre, so dragging works without further clicks. The pause key lets the brush move
        // without clearing.
        const EventSystemImpl& events = EVENTSYSTEM();
        if (settings.m_Kind == TerraformToolSettings::Bulldozer && events.IsKeyDown(kHeldButton) &&
            !events.IsKeyDown(kBulldozerPause) && m_Bulldozing)
            Bulldoze();
        return;
    }
    // The way tool has no cursor post, so its update ends here.
    const ToolObjectPtr post = ToolResolve(m_CursorPost);
    if (!post)
        return;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition position = collision.PositionAt(point.x, point.y);
    // No cell for this point: post and preview stay where they were.
    if (position.cell == -1)
        return;
    GameObject& p = *post;
    collision.SetAgentPosition(post, position);
    if (NiPoint3* translation = p.FindVec3Variable(TRANSLATION))
    {
        // The cell position is made from x and y alone, so the height is written separately. The
        // two ends of a jambless rail get the plain ground height, and only the centre is lowered:
        // at ground 10 and DEEPNESS 2 the ends are at 10, the centre at 8.
        translation->z = point.z;
        if (p.GetBoolVariable(JAMBLESSRAIL))
            for (int32_t end : {FRONTTRANSLATION, BACKTRANSLATION})
                if (NiPoint3* other = p.FindVec3Variable(end))
                    other->z = point.z;
        translation->z -= FloatOf(p, DEEPNESS);
    }
    const float height = ToolVec3(p, TRANSLATION).z;
    // The preview takes the post's lowered height, so both stand equally deep. A gate is post and
    // preview in one and has already been moved.
    if (const ToolObjectPtr shown = ToolResolve(preview); shown && shown != post)
    {
        collision.SetAgentPosition(shown, position);
        if (NiPoint3* translation = shown->FindVec3Variable(TRANSLATION))
            translation->z = height;
    }

    FenceSnapper& snapper = FENCESNAPPER();
    // The target of the previous move is dropped before the return for a locked cell, so no fence
    // stays marked that the post has left.
    snapper.SetSnapTarget(nullptr);
    BuildSystemImpl& build = BUILDSYSTEM();
    if (build.IsObjectCellLocked(post))
        return;
    BuildSystemImpl::IdSet overlapping;
    const bool overlaps = build.FindOverlappingObjects(post, overlapping, false);
    const char* texture = "mfree";
    // A plain post may overlap others as long as one of them can share its cells: with two
    // overlaps and one that can share, the marker stays "mfree". Jambs, gates and fences go by the
    // snap search instead and are locked only if it finds no target, reports a count above 0 and
    // something overlaps.
    if (!p.GetBoolVariable(JAMB) && !p.GetBoolVariable(GATE) && !p.GetBoolVariable(FENCE))
    {
        const bool anyShares =
            std::any_of(overlapping.begin(), overlapping.end(),
                        [&](uint32_t other) { return snapper.CanShareCells(m_CursorPost, other); });
        if (overlaps && !anyShares)
            texture = "mlocked";
    }
    else
    {
        int32_t count = 0;
        if (!snapper.FindSnapTarget(m_CursorPost, count) && count > 0 && overlaps)
            texture = "mlocked";
    }
    build.SetFocusTexture(texture);
}

// The controllers get the click first, so that a drawing under way receives its next step. Only a
// click they do not take starts something new from the preview. True means the click was used.
bool BuildTools::CommitStep(uint32_t preview)
{
    if (m_Controllers && m_Controllers->Click())
        return true;
    const GraphicSystemImpl::GroundPoint mouse = GRAPHICSYSTEM().m_MouseGroundPoint;
    const ToolObjectPtr shown = ToolResolve(preview);
    if (!mouse.valid || !shown)
        return false;
    const NiPoint3 point(mouse.x, mouse.y, mouse.z);
    if (m_Tool == "waytool")
    {
        // The order of the tests matters: UpdateCursor does not move the way's preview, so it has
        // to be put at the clicked point before the lock of its cell is asked for.
        if (!m_Controllers ||
            !COLLISIONSYSTEM().PlaceObjectAgent(shown, point.x, point.y, point.z) ||
            BUILDSYSTEM().IsObjectCellLocked(shown))
            return false;
        m_Controllers->Select(shown);
        // Begin works on the selected controller, so Select has to come first. A start counts only
        // if Begin succeeds and the controller is active afterwards.
        const BuildController* way = m_Controllers->GetSelectedController();
        if (!m_Controllers->Begin() || !way || !way->IsActive())
        {
            // Nothing to draw with (no pins): the next click tries again.
            m_Controllers->End();
            return false;
        }
        return true;
    }
    if (m_Tool == "fencetool" || m_Tool == "bridgetool" || m_Tool == "catwalktool" ||
        m_Tool == "railtool")
        return CommitStructure(shown, point);
    return false;
}

// Starts a structure from the cursor post, trying the cases in this order: a gate, a post on a
// fence, a post on an existing jamb, open ground. When a drawing starts, m_CursorPost is 0
// afterwards.
bool BuildTools::CommitStructure(const ToolObjectPtr& preview, const NiPoint3& point)
{
    const ToolObjectPtr post = ToolResolve(m_CursorPost);
    BuildSystemImpl& build = BUILDSYSTEM();
    if (!post || build.IsObjectCellLocked(post))
        return false;
    FenceSnapper& snapper = FENCESNAPPER();
    int32_t count = 0;
    // The snap is worked out anew for the click instead of relying on the last mouse move.
    snapper.FindSnapTarget(m_CursorPost, count);
    const ToolObjectPtr fence = snapper.GetSnapTarget();
    GameObject& p = *post;
    if (p.GetBoolVariable(GATE))
        return CommitGate(post, fence);
    if (!m_Controllers)
        return false;
    m_Controllers->Select(preview);
    BuildController* controller = m_Controllers->GetSelectedController();
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const auto begin = [&]()
    { return m_Controllers->Begin() && controller && controller->IsActive(); };

    if (fence && fence->GetBoolVariable(FENCE))
    {
        // The post takes the whole snapped position, the preview only its height.
        const NiPoint3 snapped = snapper.GetSnappedPosition();
        collision.PlaceObjectAgent(post, snapped.x, snapped.y, snapped.z);
        if (NiPoint3* translation = preview->FindVec3Variable(TRANSLATION))
            translation->z = snapped.z;
        // A jamb cuts the fence in two where it stands. Any other post is only turned: at snap end
        // 2 by half a turn, so a heading of pi/2 becomes 3pi/2, otherwise it keeps its heading.
        if (p.GetBoolVariable(JAMB))
            FitGateJambs(post, fence);
        else if (snapper.GetSnapEnd() == 2)
            collision.RefreshGameObject(post, Wrapped(Heading(p) + kToolPi));
        else
            collision.RefreshGameObject(post, Heading(p));
        if (!begin())
        {
            m_Controllers->End();
            return false;
        }
        // The post has done its work once the drawing runs. Where a jamb cut the fence,
        // FitGateJambs has made a separate one that stays.
        DestroyCursorPost();
        return true;
    }

    // Without a fence to join, look for a jamb that can share the post's cells. The first one
    // found decides, and the loop ends with it.
    BuildSystemImpl::IdSet overlapping;
    build.FindOverlappingObjects(post, overlapping, false);
    for (uint32_t other : overlapping)
    {
        const ToolObjectPtr jamb = ToolResolve(other);
        if (!jamb || !snapper.CanShareCells(m_CursorPost, other) || !jamb->GetBoolVariable(JAMB))
            continue;
        const NiPoint3 at = ToolVec3(*jamb, TRANSLATION);
        // The post moves exactly onto the jamb, because one of the two will now stand for both.
        collision.PlaceObjectAgent(post, at.x, at.y, at.z);
        collision.RefreshGameObject(post, Heading(*jamb));
        ToolObjectPtr start = jamb;
        // The taller one stays, and at equal height the existing one: a new post of height 3
        // replaces a jamb of 2, but not another of 3.
        if (ToolVec3(*jamb, DIMENSION).z >= ToolVec3(p, DIMENSION).z)
            build.RemoveObject(m_CursorPost, false);
        else
        {
            // The links have to move to the new post before the old jamb is removed, or the fences
            // joined to it would lose their connection.
            LinkedObjects::TransferLinksById(other, m_CursorPost);
            build.RemoveObject(other, false);
            build.FinishPlacement(m_CursorPost, true);
            UNDOSYSTEM().SetUnbooked(m_CursorPost);
            start = post;
        }
        // The drawing starts at the jamb that stays.
        snapper.SetSnapTarget(start);
        build.RemoveDoors(start);
        // Only the id is dropped. The post has either been removed already or now stands as a
        // finished jamb, which DestroyCursorPost must not touch.
        m_CursorPost = 0;
        begin();
        return true;
    }

    const float deepness = FloatOf(p, DEEPNESS);
    // The drawing begins only if the post could be placed. On failure the post is kept, so the
    // player can click elsewhere.
    if (collision.PlaceObjectAgent(post, point.x, point.y, point.z - deepness) && begin())
    {
        DestroyCursorPost();
        return true;
    }
    m_Controllers->End();
    return false;
}

// Places a gate, either into the fence it snapped to or free-standing with side parts of its own.
// Only the free-standing gate is tested for collision, since a snapped one overlaps its fence by
// design. False leaves the gate on the cursor with nothing booked.
bool BuildTools::CommitGate(const ToolObjectPtr& gate, const ToolObjectPtr& fence)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    GameObject& g = *gate;
    const uint32_t id = g.GetId();
    if (fence && fence->GetBoolVariable(FENCE))
    {
        build.FinishPlacement(id, true);
        // A jambless gate leaves the fence whole and is only linked to it; any other gate has the
        // fence cut around it.
        if (g.GetBoolVariable(JAMBLESSRAIL))
            LinkedObjects::LinkBothById(id, fence->GetId());
        else
            FitGateJambs(gate, fence);
    }
    else
    {
        const std::string kind = StringOf(g, COLLISIONTYPE);
        if (COLLISIONSYSTEM().TestCollisionAtCurrentPosition(gate, kind.c_str(), false))
            return false;
        build.FinishPlacement(id, true);
        const NiPoint3 t = ToolVec3(g, TRANSLATION);
        const float heading = Heading(g);
        // Unit vector along the gate's length. With the centre at (10, 20) and a heading of pi/2
        // it is (0, -1), so an offset of 4 gives (10, 16).
        const NiPoint3 axis(std::cos(heading), -std::sin(heading), 0.0f);
        const float half = ToolVec3(g, DIMENSION).x;
        // A jambless gate gets one "_f" part at 1.2 times its half length, so 6 for a half length
        // of 5. Any other gate gets two "_j" posts at -5 and 5. With no default named, the gate
        // stands without side parts.
        std::vector<std::pair<std::string, float>> sides;
        const std::string defaultFence = StringOf(g, DEFAULTFENCE);
        const std::string defaultJamb = StringOf(g, DEFAULTJAMB);
        if (g.GetBoolVariable(JAMBLESSRAIL))
        {
            if (!defaultFence.empty())
                sides.emplace_back(defaultFence + "_f", kGateRailOffset * half);
        }
        else if (!defaultJamb.empty())
        {
            sides.emplace_back(defaultJamb + "_j", -half);
            sides.emplace_back(defaultJamb + "_j", half);
        }
        for (const auto& [name, offset] : sides)
        {
            const ToolObjectPtr part =
                ToolResolve(CreateLogged(name, kToolFenceFolder, static_cast<uint32_t>(__LINE__)));
            // A part that cannot be created has been logged and is skipped; the gate itself still
            // stands.
            if (!part)
                continue;
            // Jambs face half a turn away from the gate, while the rail keeps its heading.
            // PlaceGrounded wraps the sum.
            const float turn = g.GetBoolVariable(JAMBLESSRAIL) ? heading : heading + kToolPi;
            PlaceGrounded(part, t.x + axis.x * offset, t.y + axis.y * offset, turn);
            LinkedObjects::LinkBothById(id, part->GetId());
        }
    }
    build.AddDoors(gate);
    // Only the gate is paid for and counted; PlaceGrounded marks the side parts as unbooked.
    build.BookObjectPrice(gate, 1.0f, true, false);
    build.CountBuiltObject(g.GetName(), 1);
    // Must be 0 before StartTool runs, because StartTool destroys the current cursor post, which
    // would be the gate just placed. The restart then gives the player a new gate of the same
    // name.
    m_CursorPost = 0;
    build.SetPreviewObject(StartTool(m_Tool, m_Folder, g.GetName()));
    return true;
}

// Fence parts ----------------------------------------------------------------------------------

uint32_t BuildTools::CreateFencePart(const std::string& item, const ToolObjectPtr& fence,
                                     const NiPoint3& point, float offset)
{
    if (!fence)
        return 0;
    const ToolObjectPtr part = ToolResolve(CreateLogged(item, kToolFenceFolder, 246));
    if (!part)
        return 0;
    NiPoint3 at = point;
    // The offset lengthens or shortens the way from the fence's back end to the point, so the part
    // stays on the fence's line. With the back end at (0, 0), the point at (10, 0) and an offset
    // of -4, the scale is 0.6 and the part stands at (6, 0).
    if (offset != 0.0f)
    {
        const NiPoint3 back = ToolVec3(*fence, BACKTRANSLATION);
        const float dx = point.x - back.x, dy = point.y - back.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f)
        {
            const float scale = (length + offset) / length;
            at.x = back.x + dx * scale;
            at.y = back.y + dy * scale;
        }
    }
    return PlaceGrounded(part, at.x, at.y, Heading(*fence));
}

// Makes one of the two shorter pieces that replace a cut fence. The flag names the end that moves
// to the cut: with front true the piece keeps the fence's back end and so becomes the back piece.
// The offset leaves room for the gate.
uint32_t BuildTools::CreateFenceEnd(const ToolObjectPtr& fence, const NiPoint3& point, bool front,
                                    float offset)
{
    if (!fence)
        return 0;
    const ToolObjectPtr part = ToolResolve(CreateLogged(fence->GetName(), kToolFenceFolder, 294));
    if (!part)
        return 0;
    GameObject& o = *part;
    const NiPoint3 kept = ToolVec3(*fence, front ? BACKTRANSLATION : FRONTTRANSLATION);
    NiPoint3 toward = point - kept;
    const float distance = toward.Length();
    NiPoint3 moved = kept;
    // Stops short of the point by the offset: from a kept end at 0 to a point 10 away with an
    // offset of 4, the piece ends at 6.
    if (distance > 0.0f)
        moved = kept + toward * ((distance - offset) / distance);
    const NiPoint3 frontPoint = front ? moved : kept;
    const NiPoint3 backPoint = front ? kept : moved;
    const float dx = frontPoint.x - backPoint.x, dy = frontPoint.y - backPoint.y;
    const float half = 0.5f * std::sqrt(dx * dx + dy * dy);
    NiPoint3 dimension = ToolVec3(o, DIMENSION);
    // A piece that is too short is not kept. A length of 6 gives a half length of 3, which is
    // dropped at a DIMENSION y of 3 and kept at 2. It has not been registered anywhere yet, so
    // destroying it is enough.
    if (half <= dimension.y)
    {
        GAMEOBJECTMANAGER().DestroyObject(o.GetId());
        return 0;
    }
    ToolSetVec3(o, FRONTTRANSLATION, "fronttranslation", frontPoint);
    ToolSetVec3(o, BACKTRANSLATION, "backtranslation", backPoint);
    const NiPoint3 middle = (frontPoint + backPoint) * 0.5f;
    ToolSetVec3(o, TRANSLATION, "translation", middle);
    // DIMENSION x holds half the length. The height comes from the old fence, so that both pieces
    // match it.
    dimension.x = half;
    dimension.z = ToolVec3(*fence, DIMENSION).z;
    ToolSetVec3(o, DIMENSION, "dimension", dimension);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.PlaceObjectAgent(part, middle.x, middle.y, middle.z);
    collision.AddGameObject(part);
    collision.RefreshGameObject(part, Heading(*fence));
    AISYSTEM().AttachControllers(part);
    GRAPHICSYSTEM().AddObject(part);
    // True keeps the ends, centre and size written above; otherwise the item's parameters would be
    // read again.
    BUILDSYSTEM().FinishPlacement(o.GetId(), true);
    UNDOSYSTEM().SetUnbooked(o.GetId());
    return o.GetId();
}

// Replaces a fence by two shorter pieces with posts between them, links everything and removes the
// old fence. A jamb gets one post at its centre, where the pieces meet; a gate gets a post on
// either side and a gap for itself.
void BuildTools::FitGateJambs(const ToolObjectPtr& gate, const ToolObjectPtr& fence)
{
    if (!gate || !fence || gate == fence)
        return;
    const GameObject& g = *gate;
    const bool jamb = g.GetBoolVariable(JAMB);
    std::string postName = fence->GetName();
    // The post's item is the fence's name with its last two characters replaced by "_j": "a_f"
    // gives "a_j". A jamb taller than the fence keeps its own item instead.
    postName = postName.substr(0, postName.size() >= 2 ? postName.size() - 2 : 0) + "_j";
    if (jamb && ToolVec3(g, DIMENSION).z > ToolVec3(*fence, DIMENSION).z)
        postName = g.GetName();
    const NiPoint3 at = ToolVec3(g, TRANSLATION);
    const float half = ToolVec3(g, DIMENSION).x;
    std::vector<uint32_t> posts;
    if (jamb)
        posts.push_back(CreateFencePart(postName, fence, at, 0.0f));
    else
    {
        posts.push_back(CreateFencePart(postName, fence, at, -half));
        posts.push_back(CreateFencePart(postName, fence, at, half));
    }
    // With a half length of 4, each piece ends 4 before the gate's centre, which leaves a gap of
    // 8.
    const float offset = jamb ? 0.0f : half;
    const uint32_t backPart = CreateFenceEnd(fence, at, true, offset);
    const uint32_t frontPart = CreateFenceEnd(fence, at, false, offset);
    if (jamb)
    {
        // The new post becomes the snap target, so the drawing continues from it and not from the
        // fence that is about to go.
        FENCESNAPPER().SetSnapTarget(ToolResolve(posts[0]));
        LinkedObjects::LinkBothById(posts[0], backPart);
        LinkedObjects::LinkBothById(posts[0], frontPart);
    }
    else
    {
        // The links form a chain: back piece, first post, gate, second post, front piece.
        LinkedObjects::LinkBothById(posts[0], backPart);
        LinkedObjects::LinkBothById(posts[1], frontPart);
        LinkedObjects::LinkBothById(posts[0], g.GetId());
        LinkedObjects::LinkBothById(posts[1], g.GetId());
    }
    // The old fence's neighbours are handed on to the piece at their end. Both ids are read from
    // its link list, so this has to happen before the fence is removed.
    if (LinkedObjects::Size(fence) >= 2)
        if (const ToolObjectPtr first = ToolResolve(LinkedObjects::GetAt(fence, 0)))
        {
            const uint32_t second = LinkedObjects::GetAt(fence, 1);
            // The neighbour before the fence's front end joins the front part.
            const bool firstInFront = COLLISIONSYSTEM().IsInFront(fence, first);
            LinkedObjects::LinkBothById(firstInFront ? frontPart : backPart, first->GetId());
            LinkedObjects::LinkBothById(firstInFront ? backPart : frontPart, second);
        }
    // Last, because its ends, heading, height and links are read above. No refund, since the
    // pieces are not charged either.
    BUILDSYSTEM().RemoveObject(fence->GetId(), false);
}

// Brush and bulldozer --------------------------------------------------------------------------

bool BuildTools::ChangeBuildSize(bool grow)
{
    // Without a folder no tool is running, so there is no brush to change.
    if (m_Folder.empty())
        return false;
    TerraformToolSettings& settings = TERRAFORMSYSTEM().GetSettings();
    // The tool's smallest size is also its step: with 2, a size of 6 goes to 8 or 4.
    const float step = grow ? settings.m_MinSize : -settings.m_MinSize;
    float* x = nullptr;
    float* y = nullptr;
    if (m_Folder == names::FolderTerraform)
        x = &m_TerraformBrushX, y = &m_TerraformBrushY;
    else if (m_Folder == names::FolderGround)
        x = &m_GroundBrushX, y = &m_GroundBrushY;
    if (x && y)
    {
        *x = std::min(*x + step, settings.m_MaxSizeX);
        *y = std::min(*y + step, settings.m_MaxSizeY);
        settings.SetSize(*x, *y);
        // The kept sizes never fall below what the brush shows.
        *x = settings.m_HalfSizeX;
        *y = settings.m_HalfSizeY;
    }
    // The shape is made anew because the octagon does not change its size with the settings.
    ReplaceBrushShape(std::max(settings.m_HalfSizeX, settings.m_HalfSizeY));
    return m_BrushShape != nullptr;
}

// Clears the area under the brush in three passes: objects touching the shape, droppings and waste
// in the covered cells, then the path surface. True means only that there was a brush shape, not
// that something was removed.
bool BuildTools::Bulldoze()
{
    if (!m_BrushShape)
        return false;
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    const TerraformToolSettings& settings = terraform.GetSettings();
    const NiPoint3 centre(settings.m_CenterX, settings.m_CenterY, 0.0f);
    const float radius = std::max(settings.m_HalfSizeX, settings.m_HalfSizeY);
    BuildSystemImpl& build = BUILDSYSTEM();
    World& world = WORLD();

    BuildSystemImpl::IdSet hit;
    build.FindObjectsInRadius(m_BrushShape, radius, centre, hit, "standard", true);
    // The hits are collected first and each id is resolved when its turn comes, so an object that
    // went along with an earlier one is passed over. The player gets a refund here; objects on
    // locked cells stay.
    for (uint32_t id : hit)
        if (const ToolObjectPtr object = ToolResolve(id);
            object && !build.IsObjectCellLocked(object))
            build.RemoveObject(id, true);

    TerraformSystemImpl::CellSet cells;
    if (terraform.CollectAreaCellsInto(cells))
    {
        // This search goes by cells and not by the shape, and takes only objects marked SHIT or
        // WASTE, without a refund.
        BuildSystemImpl::IdSet found;
        CELLPARTITIONSYSTEM().CollectObjectsInCells(cells, found, true);
        for (uint32_t id : found)
            if (const ToolObjectPtr object = ToolResolve(id);
                object && (object->GetBoolVariable(SHIT) || object->GetBoolVariable(WASTE)))
                build.RemoveObject(id, false);
    }

    if (terraform.ReplaceSurface(TerraformSystemImpl::kPathSurface, 5))
    {
        // The world is told of the changed cells before the list is emptied; emptying it keeps the
        // next stroke from reporting them again.
        world.NotifyCellChanged(0, terraform.GetChangedCells());
        terraform.ClearChangedCells();
    }
    return true;
}

// Ends the running tool but keeps the settings records, the controllers and the remembered brush
// sizes for the next one. The preview is not touched here, as its id belongs to the build system.
void BuildTools::EndTool()
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    terraform.GetSettings().m_Kind = TerraformToolSettings::NoTool;
    terraform.SetActive(false);
    DestroyCursorPost();
    if (m_Controllers)
        m_Controllers->End();
    if (m_BrushShape)
        COLLISIONSYSTEM().DestroyShape(m_BrushShape);
    m_BrushShape = nullptr;
    m_Folder.clear();
    m_Tool.clear();
}
