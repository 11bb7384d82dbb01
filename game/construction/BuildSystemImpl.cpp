/*
 * Carries an object from the build menu to its place in the world and out of it again. SelectTool
 * starts a drag tool or creates a preview, mouse moves shift that preview and judge the spot, and
 * CommitPlacement makes it real through FinishPlacement, charges for it and selects the next one.
 * RemoveObject takes an object out of the systems and repairs the jambs and links it leaves
 * behind. The folder, the tool name and the preview and carried ids decide which path a call
 * takes. The terraform brush is shared, so footprint operations push and pop its settings.
 */
#include "game/construction/BuildSystemImpl.h"

#include "game/actors/ActorServices.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/behaviour/StateMachine.h"
#include "game/construction/BuildTools.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/Conversions.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

TAMBER_DEFINE_SYSTEM(BUILDSYSTEM, BuildSystemImpl)

namespace
{
const float kSystemPi = 4.0f * std::atan(1.0f);
// Lift of a carried actor and of a new animal above the ground or water surface.
constexpr float kActorLift = 100.0f;
// The fallback position on each axis when no unobstructed point is found.
constexpr float kFallbackPosition = 1000.0f;
// Footprint half-extent from which the ground under an object is shaped.
constexpr float kShapeExtent = 75.0f;
// Margin of the shaped area around fences and jambs.
constexpr float kFenceGroundMargin = 220.0f;
constexpr float kPlacementVolume = 0.65f;
constexpr int32_t kSoundBuildObject = 8;
constexpr int32_t kSoundBuildPlant = 9;
constexpr int32_t kLockedSurface = 17;
// Animation code 161 lies between "hangleft" 160 and "hangright" 162.
constexpr int32_t kHangAnimation = 161;
// Child chains (LINKOBJECT, CHILDID) are followed at most this deep, so that an object file
// that names itself, or ids that point in a circle, end.
constexpr int32_t kMaxChainDepth = 16;
// A removal cascades through children and links that fall below their MINNUMLINKS; this many
// nested removals at most.
constexpr size_t kMaxRemovalDepth = 1024;

using SystemObjectPtr = BuildSystemImpl::ObjectPtr;

// The found flag is dropped here and in the next two helpers, so a caller that must tell a missing
// variable from a default value has to do its own lookup.
NiPoint3 SystemVec3(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindVec3Variable(id, found);
}

uint32_t ULong(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindULongVariable(id, found);
}

std::string StringOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindStringVariable(id, found);
}

// The integer value of a variable that object files give as long, short or float.
int64_t IntegerOf(const GameObject& object, int32_t id, bool& found)
{
    // The kinds are tried in the order long, short, float, and the first hit wins. A float is cut
    // toward zero, so 2.9 counts as 2. The const_cast only reaches the lookups that return
    // pointers; nothing is written through them.
    if (const int32_t* v = const_cast<GameObject&>(object).FindLongVariable(id); v)
        return found = true, *v;
    if (const int16_t* v = const_cast<GameObject&>(object).FindShortVariable(id); v)
        return found = true, *v;
    if (const float* v = const_cast<GameObject&>(object).FindFloatVariable(id); v)
        return found = true, static_cast<int64_t>(*v);
    found = false;
    return 0;
}

// A water source stands on the collision cell grid: c x ((c / 2 + trunc(v)) / c).
float SnapToCollisionCell(float v)
{
    const int32_t c = COLLISIONSYSTEM().GetCellSize();
    // A cell size of 0 would divide by zero, and converting a NaN or a huge float to an integer is
    // undefined, so such input comes back unchanged.
    if (c <= 0 || !std::isfinite(v) || std::fabs(v) > 1.0e9f)
        return v;
    // Half a cell is added because the division cuts toward zero. With c = 50, 120 gives 145 / 50
    // = 2 and so 100, while 130 gives 155 / 50 = 3 and so 150.
    const int64_t snapped = c * ((c / 2 + static_cast<int64_t>(v)) / c);
    return static_cast<float>(snapped);
}

// Every variable of the object's item goes back to the item's value; other variables stay.
template <VariableKind K> void CopyKind(const GameObject& from, GameObject& to)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, value] : from.GetTable<K>())
    {
        // An existing variable is overwritten in place; a missing one is added under the name that
        // the symbol table holds for its id.
        if (auto* existing = to.Find<K>(id))
            *existing = value;
        else
            to.Add<K>(symbols.GetName(id), value);
    }
}

// Loads the object's item into a scratch object and copies it over one variable kind at a time.
// The macro expands once for each entry of TAMBER_VARIABLE_KINDS, so a kind added there is covered
// without a change here. If the item cannot be loaded, the object keeps its values.
void ResetToTemplate(GameObject& object)
{
    GameObject item;
    if (!DATA().LoadItemIntoObject(item, object.GetName(), object.GetFolder()))
        return;
#define TAMBER_BUILD_COPY_KIND(Stem, Type, Name, Declarable)                                       \
    CopyKind<VariableKind::Stem>(item, object);
    TAMBER_VARIABLE_KINDS(TAMBER_BUILD_COPY_KIND)
#undef TAMBER_BUILD_COPY_KIND
}

float Heading(const GameObject& object)
{
    return SystemVec3(object, ROTATION).z;
}

// Marks an id as being worked on by a recursive operation for the guard's lifetime; Entered is
// false when the id was already marked (a chain of children or links that leads back to it).
class ChainGuard
{
public:
    ChainGuard(std::vector<uint32_t>& ids, uint32_t id, size_t limit) : m_Ids(ids)
    {
        // The limit bounds long chains that never repeat an id, which the search alone would let
        // through.
        m_Entered = std::find(ids.begin(), ids.end(), id) == ids.end() && ids.size() < limit;
        if (m_Entered)
            m_Ids.push_back(id);
    }
    // Guards live in nested calls and are destroyed in reverse order, so the last id is the one
    // this guard pushed. A guard that did not enter pushed nothing and must not pop the mark of an
    // outer call.
    ~ChainGuard()
    {
        if (m_Entered)
            m_Ids.pop_back();
    }
    ChainGuard(const ChainGuard&) = delete;
    ChainGuard& operator=(const ChainGuard&) = delete;
    bool Entered() const { return m_Entered; }

private:
    // Refers to the caller's list, which must outlive the guard; the users here pass a
    // function-local static.
    std::vector<uint32_t>& m_Ids;
    bool m_Entered = false;
};

// The collision system keeps the CELL of the objects it holds as agents; an object without an
// agent (a decoration, a plant that is no obstacle) takes the cell of its position, so that the
// placement check judges it where it stands.
void UpdateCellOfAgentless(GameObject& object)
{
    if (object.GetAgentHandle())
        return;
    if (int32_t* cell = object.FindIntVariable(CELL))
    {
        const NiPoint3 t = SystemVec3(object, TRANSLATION);
        *cell = WORLD().GetCellIndexAt(t.x, t.y);
    }
}
} // namespace

SystemObjectPtr BuildSystemImpl::Resolve(uint32_t id) const
{
    SystemObjectPtr object;
    // Id 0 stands for no object and gives null without a lookup, so callers can pass
    // m_PreviewObject or m_CarriedObject without testing them first.
    if (id != 0)
        GAMEOBJECTMANAGER().GetObjectById(id, object);
    return object;
}

bool BuildSystemImpl::IsDragTool(const std::string& tool)
{
    // "groundtool" and "terraformtool" count here so that mouse moves go to the build tools,
    // although they have no controller slot; CommitPlacement excludes them again.
    for (const char* name : {"fencetool", "bridgetool", "groundtool", "terraformtool", "waytool",
                             "catwalktool", "railtool"})
        if (tool == name)
            return true;
    return false;
}

// Placing -------------------------------------------------------------------------------------

bool BuildSystemImpl::SelectFolder(const std::string& folder)
{
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    if (focus.GetFocusedObject() != 0)
        focus.ResetFocus();
    // The old preview goes before the folder changes. Clearing the tool name as well stops mouse
    // moves from being sent to a drag tool until SelectTool names one.
    DeletePreview();
    BUILDTOOLS().EndTool();
    m_Folder = folder;
    m_ToolName.clear();
    return false;
}

bool BuildSystemImpl::SelectTool(const std::string& item, float angle, int16_t sex)
{
    // SelectFolder has to come first, because the item is looked up in m_Folder. With an empty
    // folder or an unknown item, the current tool and preview stay untouched.
    if (m_Folder.empty() || !ConfigObject::ItemExists(item, m_Folder))
        return false;
    GROUNDVIEWER().SetHighlightMode(GroundViewerImpl::kNoHighlight);
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    focus.HideInfluenceBorders();
    BUILDTOOLS().EndTool();
    UNDOSYSTEM().Commit();

    ConfigObject config;
    config.Open(item, m_Folder);
    if (const GameObject* definition = config.GetObject();
        definition && definition->HasVariableByName("buildtool"))
    {
        bool found = false;
        const std::string& tool = definition->FindStringVariableByName("buildtool", found);
        if (!found)
            return false;
        m_ToolName = tool;
        focus.ResetInfluenceDisplay(nullptr);
        GROUNDVIEWER().SetHighlightMode(3);
        m_PreviewObject = BUILDTOOLS().StartTool(m_ToolName, m_Folder, item);
        return true;
    }

    NiPoint3 point;
    // Build mode 1 creates the new preview where the current one stands and fails if there is
    // none. The other modes take the ground point under the mouse and fail when the mouse is not
    // over the ground.
    if (m_BuildMode == 1)
    {
        const SystemObjectPtr preview = Resolve(m_PreviewObject);
        if (!preview)
            return false;
        point = SystemVec3(*preview, TRANSLATION);
    }
    else
    {
        const GraphicSystemImpl::GroundPoint& mouse = GRAPHICSYSTEM().m_MouseGroundPoint;
        if (!mouse.valid)
            return false;
        point = NiPoint3(mouse.x, mouse.y, mouse.z);
    }
    // An animal starts above the water surface if there is one: at ground height 40 with 30 of
    // water it is created at 40 + 30 + 100 = 170.
    if (m_Folder == "animal")
        point.z += WORLD().GetWaterDepthAt(point.x, point.y, point.z) + kActorLift;
    // An angle of exactly 0 means that the caller asked for none. The heading is then derived from
    // the direction to the master camera, less 0.3 of a quarter turn, which is 27 degrees.
    // CommitPlacement passes the heading of the object just placed, so a row of objects keeps the
    // player's rotation.
    if (angle == 0.0f)
    {
        CameraSystemImpl& cameras = CAMERASYSTEM();
        if (cameras.GetMasterCamera())
            if (const SystemObjectPtr camera = Resolve(cameras.GetMaster()))
            {
                const NiPoint3 eye = SystemVec3(*camera, TRANSLATION);
                angle = HeadingAngleFromDirection(eye.y - point.y, eye.x - point.x) -
                        0.3f * kSystemPi / 2.0f;
            }
    }
    // The old id is replaced without destroying its object. This matters when CommitPlacement
    // calls here, because the old id is then the object that was just placed and has to stay.
    m_PreviewObject =
        CreateObject(item, m_Folder, point.x, point.y, point.z, angle, sex, true, false);
    const SystemObjectPtr preview = Resolve(m_PreviewObject);
    if (!preview)
    {
        SetFocusTexture("mlocked");
        return false;
    }
    if (ShowsInfluence(preview))
        focus.ShowInfluenceArea(preview);
    focus.SetFocus(preview, true);
    SetFocusTexture("mfree");
    return true;
}

bool BuildSystemImpl::OnMouseMove(const NiPoint3& point)
{
    if (IsDragTool(m_ToolName))
    {
        BUILDTOOLS().UpdateCursor(m_PreviewObject, point);
        return true;
    }
    // A preview takes precedence over a carried actor. With neither, the id is 0, Resolve gives
    // null and the move is not handled.
    const uint32_t id = m_PreviewObject != 0 ? m_PreviewObject : m_CarriedObject;
    const SystemObjectPtr object = Resolve(id);
    return object && MovePreviewTo(object, point);
}

bool BuildSystemImpl::MovePreviewTo(const SystemObjectPtr& object, const NiPoint3& point)
{
    if (!object)
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // Off the mesh the object is not moved at all; it stays at its last place and only the marker
    // changes.
    if (collision.PositionAt(point.x, point.y).cell == -1)
    {
        SetFocusTexture("mlocked");
        return false;
    }
    World& world = WORLD();
    GameObject& o = *object;
    NiPoint3 target = point;
    const float depth = world.GetWaterDepthAt(point.x, point.y, point.z);
    NiPoint3* rotation = o.FindVec3Variable(ROTATION);
    // The height depends on the object. An actor hovers kActorLift above ground or water in build
    // mode 0 and keeps its own height in the other modes, an object with a STANDSPACE is fitted to
    // the ground under its footprint, and the rest keep the height of the given point.
    if (o.GetBoolVariable(ACTOR))
    {
        if (m_BuildMode == 0)
            target.z += depth + kActorLift;
        else
            target.z = SystemVec3(o, TRANSLATION).z;
    }
    else if (o.HasVec3Variable(STANDSPACE) && rotation)
    {
        const NiPoint3 space = SystemVec3(o, STANDSPACE);
        // A rooted object stays upright and goes down to the lowest ground under its footprint, so
        // that no edge hangs in the air. Other objects lean with the slope through the pitch and
        // roll that InterpolateHeight hands back.
        if (o.GetBoolVariable(ENROOTED))
        {
            target.z = world.GetFootprintMinHeight(target, *rotation, space.x, space.y);
            rotation->x = rotation->y = 0.0f;
        }
        else
        {
            float pitch = 0.0f, roll = 0.0f;
            target.z = world.InterpolateHeight(target, *rotation, space.x, space.y, pitch, roll);
            rotation->x = pitch;
            rotation->y = roll;
        }
    }
    // Snapping shifts the point sideways, so the height is read again at the new x and y;
    // otherwise the source would keep the height of the cursor's point.
    if (o.GetBoolVariable(WATERSOURCE))
    {
        target.x = SnapToCollisionCell(target.x);
        target.y = SnapToCollisionCell(target.y);
        world.GetHeightAt(target.x, target.y, target.z);
    }
    // This must come before CanPlaceObject, which takes no point and judges the object where it
    // stands.
    PlaceAgents(object, target);
    // The brush follows the object here without a push and pop, so its centre and angle remain on
    // the object after the call.
    TerraformToolSettings& brush = TERRAFORMSYSTEM().GetSettings();
    brush.m_CenterX = target.x;
    brush.m_CenterY = target.y;
    brush.m_Angle = Heading(o);
    if (ShowsInfluence(object))
        FOCUSSYSTEM().ShadeInfluenceArea(object, false);
    if (CanPlaceObject(object))
    {
        SetFocusTexture("mfree");
        return true;
    }
    SetFocusTexture("mlocked");
    return false;
}

// Puts the object and its chain of CHILDID objects at one point, turning each child to the heading
// of its parent. The walk ends at a missing child, at a child that is the first object again, or
// after kMaxChainDepth objects, which also stops a ring that does not lead back to the first one.
void BuildSystemImpl::PlaceAgents(const SystemObjectPtr& object, const NiPoint3& position)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    SystemObjectPtr current = object;
    for (int32_t depth = 0; current && depth < kMaxChainDepth; ++depth)
    {
        collision.PlaceObjectAgent(current, position.x, position.y, position.z);
        UpdateCellOfAgentless(*current);
        const SystemObjectPtr child = Resolve(ULong(*current, CHILDID));
        if (!child || child == object)
            break;
        collision.RefreshGameObject(child, Heading(*current));
        current = child;
    }
}

bool BuildSystemImpl::RotateBuildObject(float angle, bool absolute)
{
    const SystemObjectPtr preview = Resolve(m_PreviewObject);
    if (!preview)
        return false;
    // A plant keeps its heading; the answer is true without a new placement check.
    if (preview->GetBoolVariable(PLANT))
        return true;
    const float heading = absolute ? angle : Heading(*preview) + angle;
    COLLISIONSYSTEM().RefreshGameObject(preview, heading);
    // Turning moves the footprint over other ground and obstacles, so height, tilt and marker are
    // worked out again for the same spot.
    return MovePreviewTo(preview, SystemVec3(*preview, TRANSLATION));
}

// Judges the object where it stands, so its agent, CELL and TRANSLATION must be up to date;
// MovePreviewTo sees to that through PlaceAgents. The checks run from cheap to costly, locked
// cell, locked surface and then collision, and the first failure decides.
bool BuildSystemImpl::CanPlaceObject(const SystemObjectPtr& object)
{
    if (!object)
        return false;
    const GameObject& o = *object;
    World& world = WORLD();
    bool found = false;
    const int32_t cell = o.FindIntVariable(CELL, found);
    if (world.IsCellLocked(found ? cell : 0))
        return false;
    const NiPoint3 translation = SystemVec3(o, TRANSLATION);
    float height = translation.z;
    world.GetHeightAt(translation.x, translation.y, height);
    const float depth = world.GetWaterDepthAt(translation.x, translation.y, height);
    const bool actor = o.GetBoolVariable(ACTOR);
    // An actor swims when the water is at least twice its DIMENSION z deep: with z = 40, a depth
    // of 80 is enough and 79 is not. A swimmer does not touch the bottom, so a locked surface
    // there does not hold it back.
    const bool swims = actor && 2.0f * SystemVec3(o, DIMENSION).z <= depth;
    if (!swims)
    {
        const int32_t ground = world.GetCellIndexAt(translation.x, translation.y);
        const std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
        if (ground >= 0 && static_cast<size_t>(ground) < records.size() &&
            records[static_cast<size_t>(ground)].surface == kLockedSurface)
            return false;
    }
    // An object that is neither an actor nor an obstacle may overlap others, so it passes once the
    // cell checks are done.
    if (!actor && !o.GetBoolVariable(OBSTACLE))
        return true;
    const std::string kind = StringOf(o, COLLISIONTYPE);
    return !COLLISIONSYSTEM().TestCollisionAtCurrentPosition(object, kind.c_str(), true);
}

bool BuildSystemImpl::CanPlaceObjectById(uint32_t id)
{
    const SystemObjectPtr object = Resolve(id);
    return object && CanPlaceObject(object);
}

bool BuildSystemImpl::CommitPlacement()
{
    UndoSystemImpl& undo = UNDOSYSTEM();
    CAudioSystemImpl& audio = AUDIOSYSTEM();
    // The controller tools build their own pieces, so none of the preview handling below applies
    // to them. The undo step is opened first to take in what the commit builds, and the answer is
    // false even when something was built.
    if (IsDragTool(m_ToolName) && m_ToolName != "groundtool" && m_ToolName != "terraformtool")
    {
        undo.BeginStep();
        if (BUILDTOOLS().CommitStep(m_PreviewObject))
            audio.PlaySoundSlot(kSoundBuildObject, false, false, kPlacementVolume);
        return false;
    }
    const SystemObjectPtr object = Resolve(m_PreviewObject);
    if (!object || !CanPlaceObject(object))
        return false;
    GameObject& o = *object;
    if (o.GetBoolVariable(PLANT))
    {
        const NiPoint3 t = SystemVec3(o, TRANSLATION);
        std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
        const int32_t cell = WORLD().GetCellIndexAt(t.x, t.y);
        if (cell >= 0 && static_cast<size_t>(cell) < records.size())
        {
            // Planting raises the irrigation of the cell to at least 0.5: 0.2 becomes 0.5, while
            // 0.8 stays as it is.
            float& irrigation = records[static_cast<size_t>(cell)].irrigation;
            if (irrigation < 0.5f)
                irrigation = 0.5f;
        }
    }
    undo.BeginStep();
    if (!FinishPlacement(o.GetId(), false))
    {
        SetFocusTexture("mlocked");
        return false;
    }
    // Doors and price follow only after FinishPlacement has succeeded, so a refused placement
    // costs nothing and leaves no doors. Both fall into the undo step opened above.
    AddDoors(object);
    BookObjectPrice(object, 1.0f, true, false);
    // Has to come after FinishPlacement, whose reset to the item's values would overwrite a DECAY
    // set earlier.
    if (o.GetBoolVariable(FEEDER))
        if (float* decay = o.FindFloatVariable(DECAY))
        {
            *decay = 1.0f;
            actors::FillFeeder(object);
        }
    bool found = false;
    const int16_t sex = o.FindShortVariable(SEX, found);
    // Selects the same item with the same heading and sex, so that the next click can place
    // another one. This replaces m_PreviewObject, but the shared pointer taken above keeps o valid
    // for the sound below.
    SelectTool(o.GetName(), Heading(o), found ? sex : int16_t(0));
    if (!o.GetBoolVariable(ACTOR))
        audio.PlaySoundSlot(o.GetBoolVariable(PLANT) ? kSoundBuildPlant : kSoundBuildObject, false,
                            false, kPlacementVolume);
    // An animal would play its own sound of the placement sound variable that the audio
    // settings name; our audio settings (audio.ini names screen music only) name none, and
    // without one an animal is placed silently, as are the other actors.
    return true;
}

uint32_t BuildSystemImpl::CreateObject(const std::string& name, const std::string& folder, float x,
                                       float y, float z, float angle, int16_t sex, bool adult,
                                       bool mutation)
{
    // Counts nested calls, since an item with a LINKOBJECT makes this method call itself. An item
    // that names itself ends after 16 nested objects, when the next call answers 0. DepthGuard
    // counts down again on every way out.
    static int32_t depth = 0;
    if (depth >= kMaxChainDepth || !ConfigObject::ItemExists(name, folder))
        return 0;
    struct DepthGuard
    {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;

    CursorSystemImpl& cursor = CURSORSYSTEM();
    cursor.SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    const SystemObjectPtr object = GAMEOBJECTMANAGER().CreateObject(name, folder, true, 0);
    if (!object)
    {
        cursor.SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
        return 0;
    }
    GameObject& o = *object;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    if (o.GetBoolVariable(WATERSOURCE))
    {
        x = SnapToCollisionCell(x);
        y = SnapToCollisionCell(y);
    }
    // POSITION and TRANSLATION can differ. POSITION needs a free point on the mesh, with 1000,
    // 1000 as the fallback, while TRANSLATION keeps the coordinates that were asked for.
    cPosition position = collision.ClosestUnobstructedPoint(x, y);
    if (position.cell == -1)
        position = collision.PositionAt(kFallbackPosition, kFallbackPosition);
    if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
        *translation = NiPoint3(x, y, z);
    if (NiPoint3* rotation = o.FindVec3Variable(ROTATION))
    {
        WrapToPeriod(&angle);
        rotation->z = angle;
    }
    if (cPosition* stored = o.FindCellVariable(POSITION))
        *stored = position;
    if (int64_t* created = o.FindInt64Variable(CREATIONTIME))
        *created = AISYSTEM().GetTickCount();
    if (o.GetBoolVariable(ANIMAL))
    {
        if (int16_t* s = o.FindShortVariable(SEX))
            *s = sex;
        if (int64_t* life = o.FindInt64Variable(LIFECOUNT))
        {
            bool found = false;
            // An adult begins with a life count as if it had lived AGEABILITY years of 360 days.
            // With AGEABILITY 2 and 100 ticks a day that is 2 x 360 x 100 = 72000; a young animal
            // begins at 0.
            const int64_t years = IntegerOf(o, AGEABILITY, found);
            *life = adult ? years * 360 * GLOBALDATE().GetTicksPerDay() : 0;
        }
        if (mutation)
            if (int16_t* m = o.FindShortVariable(MUTATION))
                *m = 1;
    }
    if (o.GetBoolVariable(ACTOR))
    {
        if (AnimCode* animation = o.FindAnimCodeVariable(ANIMATION))
            *animation = AnimCode(kHangAnimation);
        if (AnimCode* target = o.FindAnimCodeVariable(TARGETANIM))
            *target = AnimCode(kHangAnimation);
    }
    if (o.GetBoolVariable(ANIMAL))
        actors::InitNewAnimal(object);
    const std::string link = StringOf(o, LINKOBJECT);
    if (!link.empty())
    {
        // The link has the form name/folder. "lamp/light" gives the item "lamp" in the folder
        // "light", and "lamp" alone is looked for in the parent's folder, because substr with npos
        // takes the whole string.
        const size_t slash = link.find('/');
        const std::string childName = link.substr(0, slash);
        const std::string childFolder =
            slash == std::string::npos ? o.GetFolder() : link.substr(slash + 1);
        const NiPoint3 t = SystemVec3(o, TRANSLATION);
        const uint32_t childId =
            CreateObject(childName, childFolder, t.x, t.y, t.z, Heading(o), 0, false, false);
        if (const SystemObjectPtr child = Resolve(childId))
        {
            // Parent and child point at each other only where they have the variable. PlaceAgents,
            // FinishPlacement, DeletePreview and RemoveObject all find the child through CHILDID,
            // so without it the child is not moved, finished or deleted along with its parent.
            if (uint32_t* parent = child->FindULongVariable(PARENTID))
                *parent = o.GetId();
            if (uint32_t* own = o.FindULongVariable(CHILDID))
                *own = childId;
        }
    }
    // The systems get the object only now, when its position, heading and child are set. An object
    // that still has no agent after AddGameObject takes its cell from its position.
    collision.AddGameObject(object);
    UpdateCellOfAgentless(o);
    AISYSTEM().AttachControllers(object);
    GRAPHICSYSTEM().AddObject(object);
    AUDIOSYSTEM().LoadObjectSounds(object);
    cursor.SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    return o.GetId();
}

// Turns a created object into a real one: it resets the variables, shapes the ground, fixes the
// obstacle, registers the object with the other systems and then does the same for the child. An
// id that is already being finished further up the stack is refused, which ends a ring of
// children. The child's result is ignored, so a parent can succeed although its child failed.
bool BuildSystemImpl::FinishPlacement(uint32_t id, bool keepVariables)
{
    static std::vector<uint32_t> finishing;
    const SystemObjectPtr object = Resolve(id);
    if (!object)
        return false;
    const ChainGuard guard(finishing, id, kMaxChainDepth);
    if (!guard.Entered())
        return false;
    GameObject& o = *object;
    // With keepVariables the object's current values survive. The child below is finished without
    // it and so always goes back to its item's values.
    if (!keepVariables)
        ResetToTemplate(o);
    if (o.GetBoolVariable(MARKETING))
        AIMARKETINGSYSTEM().StartMarketing("default");
    if (o.GetBoolVariable(OBSTACLE))
    {
        PrepareGround(object);
        COLLISIONSYSTEM().FixObject(object);
        // Waste that is placed does not clear other waste; any other obstacle removes the waste
        // lying in its footprint cells.
        if (!o.GetBoolVariable(SHIT) && !o.GetBoolVariable(WASTE))
        {
            CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
            CellSet cells;
            IdSet standing;
            if (partition.GetFootprintCells(object, cells))
                partition.CollectObjectsInCells(cells, standing, true);
            // The ids are gathered first and removed in a second pass without refund. The object
            // itself is left out, as it may already be listed in its own cells.
            std::vector<uint32_t> waste;
            for (uint32_t other : standing)
                if (const SystemObjectPtr candidate = Resolve(other);
                    candidate && candidate != object &&
                    (candidate->GetBoolVariable(SHIT) || candidate->GetBoolVariable(WASTE)))
                    waste.push_back(other);
            for (uint32_t other : waste)
                RemoveObject(other, false);
        }
    }
    if (o.GetBoolVariable(WATERSOURCE))
    {
        World& world = WORLD();
        const NiPoint3 t = SystemVec3(o, TRANSLATION);
        const int32_t cell = world.GetCellIndexAt(t.x, t.y);
        if (cell >= 0)
            world.NotifyCellChanged(3, CellSet{cell});
        if (const std::shared_ptr<WaterSimulation> water = world.GetWaterSimulation())
            water->AddWaterSource(object);
    }
    if (o.GetBoolVariable(ACTOR))
    {
        actors::ClearActorTargets(o);
        actors::SetGravityMode(o, true);
    }
    UNDOSYSTEM().RecordObject(object);
    AISYSTEM().ScanObject(object);
    if (o.GetBoolVariable(HEATRADIATOR) || o.GetBoolVariable(COOLINGUNIT))
        FOCUSSYSTEM().ShadeInfluenceArea(object, true);
    if (o.GetBoolVariable(AUTOSTARTER))
        actors::StartAutoStarter(object);
    {
        // The statistics count the object as a real one, not as the preview.
        const uint32_t preview = m_PreviewObject;
        if (preview == id)
            m_PreviewObject = 0;
        UpdateStatisticTotals(object, true);
        // Put back because CommitPlacement goes on to call SelectTool, which reads this preview's
        // position in build mode 1.
        m_PreviewObject = preview;
    }
    if (const uint32_t child = ULong(o, CHILDID); child != 0)
        FinishPlacement(child, false);
    return true;
}

// Gives a building one door for each side whose INTERACTOR flag is set. A door is created at the
// building, moved to a free position on its side, finished and linked. When no free position is
// found, that door is removed again and the next side is tried. Objects without BUILDING are left
// alone.
void BuildSystemImpl::AddDoors(const SystemObjectPtr& building)
{
    if (!building || !building->GetBoolVariable(BUILDING))
        return;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // The index is also the side number given to FindFreePosition, so the order matters: 0 is
    // front, 1 right, 2 back and 3 left.
    const int32_t sides[] = {INTERACTORFRONT, INTERACTORRIGHT, INTERACTORBACK, INTERACTORLEFT};
    for (int32_t side = 0; side < 4; ++side)
    {
        if (!building->GetBoolVariable(sides[side]))
            continue;
        UpdateEntranceHeight(building);
        bool found = false;
        const float entrance = building->FindFloatVariable(ENTRANCEHEIGHT, found);
        // The first entry of DOORLIST names the door. Without one, the door is the item in the
        // "door" folder that has the building's own name.
        std::string doorName = building->GetName();
        const std::vector<std::string>& list = building->FindStringListVariable(DOORLIST, found);
        if (found && !list.empty())
            doorName = list.front();
        const NiPoint3 t = SystemVec3(*building, TRANSLATION);
        const uint32_t doorId =
            CreateObject(doorName, "door", t.x, t.y, t.z + entrance, 0.0f, 0, false, false);
        const SystemObjectPtr door = Resolve(doorId);
        if (!door)
            continue;
        cPosition position;
        float heading = 0.0f;
        if (!collision.FindFreePosition(position, heading, door, building, side, 1, 2.0f))
        {
            RemoveObject(doorId, false);
            continue;
        }
        // The door is turned half a circle away from the heading that the search returned.
        const float h = heading + kSystemPi;
        collision.RefreshGameObject(door, h);
        collision.SetAgentPosition(door, position);
        const float d = SystemVec3(*door, DIMENSION).x;
        const NiPoint3 p = SystemVec3(*door, TRANSLATION);
        // Forward is (cos h, -sin h). For d = 50 and a door at the origin, h = 0 puts the front at
        // (50, 0) and the back at (-50, 0), while h = pi/2 puts the front at (0, -50).
        NiPoint3 front(p.x + d * std::cos(h), p.y - d * std::sin(h), p.z);
        NiPoint3 back(p.x - d * std::cos(h), p.y + d * std::sin(h), p.z);
        const float stairs = door->FindFloatVariable(STAIRHEIGHT, found);
        if (found)
        {
            // The stairs rise towards the back, so the middle of the door rises by half as much: a
            // STAIRHEIGHT of 40 lifts the back end by 40 and the door by 20.
            back.z += stairs;
            if (NiPoint3* translation = door->FindVec3Variable(TRANSLATION))
                translation->z += stairs / 2.0f;
        }
        if (NiPoint3* v = door->FindVec3Variable(FRONTTRANSLATION))
            *v = front;
        else
            door->AddVec3Variable("fronttranslation", front);
        if (NiPoint3* v = door->FindVec3Variable(BACKTRANSLATION))
            *v = back;
        else
            door->AddVec3Variable("backtranslation", back);
        if (building->GetBoolVariable(FENCE) && (side == 0 || side == 2))
        {
            // The door stands on the fence's axis, towards the fence's front or back end.
            const NiPoint3 fenceFront = SystemVec3(*building, FRONTTRANSLATION);
            const NiPoint3 fenceBack = SystemVec3(*building, BACKTRANSLATION);
            const NiPoint3 axis = fenceFront - fenceBack;
            const float length = axis.Length();
            // Two end points at the same place give no direction, and the division below would be
            // by zero.
            if (length > 0.0f)
            {
                // Measured from the fence's centre, so that the door ends flush with the fence. A
                // fence 400 long and a door with d = 50 give 200 - 50 = 150, and the door then
                // reaches from 100 to 200. Side 2 goes the same distance the other way.
                const float offset = length / 2.0f - d;
                const NiPoint3 dir = axis * (1.0f / length) * (side == 0 ? 1.0f : -1.0f);
                const NiPoint3 at = t + dir * offset;
                collision.SetAgentPosition(door, collision.PositionAt(at.x, at.y));
            }
        }
        // Linked only after finishing, because the reset to the item's values inside
        // FinishPlacement could wipe out a link made before it.
        FinishPlacement(doorId, false);
        LinkedObjects::ForEach(building, door);
    }
}

// For a jamb, stores how far the ground one DIMENSION x ahead lies above its own height: ground at
// 130 and a jamb at 100 give 30, and lower ground gives a negative value. Other objects get 0.
// AddDoors calls this first and adds the result to the door's height.
void BuildSystemImpl::UpdateEntranceHeight(const SystemObjectPtr& object)
{
    if (!object)
        return;
    float* entrance = object->FindFloatVariable(ENTRANCEHEIGHT);
    if (entrance)
        *entrance = 0.0f;
    if (!object->GetBoolVariable(JAMB) || !entrance)
        return;
    const float h = Heading(*object);
    const NiPoint3 t = SystemVec3(*object, TRANSLATION);
    const float d = SystemVec3(*object, DIMENSION).x;
    float ground = 0.0f;
    WORLD().GetHeightAt(t.x + d * std::cos(h), t.y - d * std::sin(h), ground);
    *entrance = ground - t.z;
}

float BuildSystemImpl::GroundMargin(const GameObject& object)
{
    return object.GetBoolVariable(FENCE) || object.GetBoolVariable(JAMB) ? kFenceGroundMargin
                                                                         : 0.0f;
}

// Overwrites the shared brush, so a caller has to push the terraform settings before and pop them
// afterwards. DIMENSION holds half sizes, so a fence with x = 100 and its margin of 220 gets a
// half size of 320.
void BuildSystemImpl::SetBrushToObject(const GameObject& object, float margin)
{
    TerraformToolSettings& brush = TERRAFORMSYSTEM().GetSettings();
    const NiPoint3 t = SystemVec3(object, TRANSLATION);
    const NiPoint3 d = SystemVec3(object, DIMENSION);
    brush.m_Rectangle = true;
    brush.m_CenterX = t.x;
    brush.m_CenterY = t.y;
    brush.m_Angle = Heading(object);
    brush.m_HalfSizeX = d.x + margin;
    brush.m_HalfSizeY = d.y + margin;
}

bool BuildSystemImpl::PrepareGround(const SystemObjectPtr& object)
{
    if (object && (object->GetBoolVariable(GROUNDLOCKER) || object->GetBoolVariable(TERRAFORMER)))
        ShapeGroundUnderObject(object, true);
    return true;
}

void BuildSystemImpl::ShapeGroundUnderObject(const SystemObjectPtr& object, bool force)
{
    if (!object)
        return;
    const GameObject& o = *object;
    const NiPoint3 d = SystemVec3(o, DIMENSION);
    // Without force, one half extent of 75 or more is enough to shape the ground: an object of 80
    // by 10 does, one of 74 by 74 does not.
    if (!force && d.x < kShapeExtent && d.y < kShapeExtent)
        return;
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    PushTerraformSettings();
    SetBrushToObject(o, GroundMargin(o));
    if (o.GetBoolVariable(TERRAFORMER))
    {
        const NiPoint3 t = SystemVec3(o, TRANSLATION);
        terraform.FlattenAt(t.x, t.y, t.z);
    }
    // ReleaseGroundUnderObject makes the opposite call with the same rectangle and margin. The two
    // must stay in step, or cells would stay locked after the object is gone.
    if (o.GetBoolVariable(GROUNDLOCKER))
        terraform.LockGroundArea(false);
    PopTerraformSettings();
}

// Money ---------------------------------------------------------------------------------------

bool BuildSystemImpl::CanAffordObject(const SystemObjectPtr& object, float factor) const
{
    // The editor is checked before the pointer, so there even a null object counts as affordable.
    // Outside it null is refused, even in sandbox mode.
    if (LEVELEDITOR().IsActive())
        return true;
    if (!object)
        return false;
    const EcoSimImpl& economy = ECOSIM();
    if (economy.GetSandboxMode())
        return true;
    bool found = false;
    // An object without a PRICE is free.
    const int64_t price = IntegerOf(*object, PRICE, found);
    if (!found)
        return true;
    // Adding 0.5 and cutting off the fraction rounds to the nearest whole amount: a price of 15 at
    // factor 1.5 is 22.5, then 23.0, so 23 is needed.
    const double amount = static_cast<double>(price) * factor + 0.5;
    return static_cast<double>(economy.GetMoneyAccount()) >= std::trunc(amount);
}

bool BuildSystemImpl::CanAfford(int64_t amount) const
{
    const EcoSimImpl& economy = ECOSIM();
    return economy.GetSandboxMode() || economy.GetMoneyAccount() >= amount;
}

bool BuildSystemImpl::BookAmount(int32_t amount, bool charge, bool undo)
{
    return ECOSIM().BookBuild(amount, 1.0f, charge, undo);
}

void BuildSystemImpl::BookObjectPrice(const SystemObjectPtr& object, float factor, bool charge,
                                      bool undo)
{
    if (object)
        ECOSIM().BookObject(object, factor, charge, undo);
}

// Fences, bridges and catwalks are priced by length, for each 100 units. DIMENSION x is half the
// length, so x = 150 gives 150 x 2 x 0.01 = 3 times the price. Other objects cost their price
// once.
float BuildSystemImpl::PriceFactor(const GameObject& object)
{
    if (object.GetBoolVariable(FENCE) || object.GetBoolVariable(BRIDGE) ||
        object.GetBoolVariable(CATWALK))
        return SystemVec3(object, DIMENSION).x * 2.0f * 0.01f;
    return 1.0f;
}

// Statistics and objectives -------------------------------------------------------------------

void BuildSystemImpl::UpdateStatisticTotals(const SystemObjectPtr& object, bool add)
{
    if (!object)
        return;
    if (add)
        STATISTIC().AddToTotals(object);
    else
        STATISTIC().RemoveFromTotals(object);
}

void BuildSystemImpl::CountBuiltObject(const std::string& name, int32_t count)
{
    GAMEOBJECTIVES().AddBuiltCount(name, count);
}

int32_t BuildSystemImpl::GetBuiltCount(const std::string& name) const
{
    return GAMEOBJECTIVES().GetBuiltCount(name);
}

void BuildSystemImpl::ReportToolUse(const std::string& name, bool ground)
{
    // Ground and terraform uses of the same name are counted apart, since the flag is part of the
    // key. A key that is new starts at 0 before it is raised.
    ++m_ToolUses[{name, ground}];
    if (ground)
        GAMEOBJECTIVES().NotifyGround(NarrowToWide(name));
    else
        GAMEOBJECTIVES().NotifyTerraform(NarrowToWide(name));
}

int32_t BuildSystemImpl::GetToolUseCount(const std::string& name, bool ground) const
{
    // Looks the key up with find, so that asking for a tool that was never used does not add an
    // entry.
    auto it = m_ToolUses.find({name, ground});
    return it == m_ToolUses.end() ? 0 : it->second;
}

// Focus marker --------------------------------------------------------------------------------

bool BuildSystemImpl::ShowsInfluence(const SystemObjectPtr& object) const
{
    if (!object || !object->HasFloatVariable(MAXINFLUENCERADIUS))
        return false;
    // Visitors, animals and vehicles can have an influence radius too, but theirs is shown only in
    // the level editor.
    if (object->GetBoolVariable(VISITOR) || object->GetBoolVariable(ANIMAL) ||
        object->GetBoolVariable(VEHICLE))
        return LEVELEDITOR().IsActive();
    return true;
}

void BuildSystemImpl::SetFocusTexture(const std::string& name)
{
    FOCUSSYSTEM().SetFocusTexture(name);
}

// Build modes and commands --------------------------------------------------------------------

void BuildSystemImpl::SetBuildMode(int32_t mode)
{
    m_BuildMode = mode;
    CURSORSYSTEM().SetCursor(mode == 1 ? 10 : mode == 2 ? 11 : CursorSystemImpl::CURSOR_ARROW, 0);
}

bool BuildSystemImpl::PickUpObject(uint32_t id)
{
    const SystemObjectPtr object = Resolve(id);
    if (!object || !object->GetBoolVariable(ACTOR))
        return false;
    GameObject& o = *object;
    actors::SetGravityMode(o, false);
    // A dead actor is only carried, with its state and animation left as they are. A living one
    // loses its targets and hangs in the air.
    if (!actors::IsDeadState(o))
    {
        actors::ClearActorTargets(o);
        ChangeAIState(o, AIStates::Free);
        if (AnimCode* target = o.FindAnimCodeVariable(TARGETANIM))
            *target = AnimCode(kHangAnimation);
    }
    m_CarriedObject = id;
    return true;
}

bool BuildSystemImpl::PutDownObject()
{
    if (m_CarriedObject == 0)
        return true;
    if (const SystemObjectPtr object = Resolve(m_CarriedObject))
    {
        // A spot that is not allowed leaves the actor in hand, so the caller has to try again
        // elsewhere. A carried id that no longer resolves is simply dropped.
        if (!CanPlaceObject(object))
            return false;
        GameObject& o = *object;
        if (o.GetBoolVariable(ACTOR))
            actors::SetGravityMode(o, true);
        if (!actors::IsDeadState(o))
        {
            if (o.GetBoolVariable(ACTOR))
                actors::ClearActorTargets(o);
            ChangeAIState(o, AIStates::Free);
        }
    }
    m_CarriedObject = 0;
    return true;
}

// With a folder selected, a build is under way and its preview is thrown away. Otherwise a carried
// actor has to be put down first. If its spot is not allowed, the answer is false and mode, marks
// and focus stay as they are, so the player keeps carrying it.
bool BuildSystemImpl::EndBuild()
{
    if (!m_Folder.empty())
    {
        // Needs the preview's id, which DeletePreview sets to 0.
        CELLPARTITIONSYSTEM().RemoveObject(m_PreviewObject);
        DeletePreview();
        m_Folder.clear();
        m_ToolName.clear();
    }
    else if (!PutDownObject())
        return false;
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    focus.HideInfluenceBorders();
    UNDOSYSTEM().Commit();
    focus.ResetFocus();
    ClearCellMarks();
    GROUNDVIEWER().SetHighlightMode(GroundViewerImpl::kNoHighlight);
    SetBuildMode(0);
    return true;
}

bool BuildSystemImpl::LeaveTool(const std::string& tool)
{
    // For the five controller tools no Commit happens here, so their undo step is left as it is.
    if (tool != "fencetool" && tool != "bridgetool" && tool != "catwalktool" &&
        tool != "railtool" && tool != "waytool")
        UNDOSYSTEM().Commit();
    if (tool != "terraformtool")
        TERRAFORMSYSTEM().EndStroke();
    BUILDTOOLS().SetBulldozing(false);
    return true;
}

// Given an object, destroys just that object and its children. Without one, it destroys the
// current preview and also ends the tool, clears the preview id and removes the cell marks.
// Nothing is refunded or recorded for undo, so this is not meant for placed objects.
void BuildSystemImpl::DeletePreview(const SystemObjectPtr& object)
{
    const SystemObjectPtr p = object ? object : Resolve(m_PreviewObject);
    if (p)
    {
        // The chain from its last child back to p.
        std::vector<SystemObjectPtr> chain{p};
        // The whole chain is collected before anything is destroyed, because each child's id is
        // read from the object before it. An object already in the chain ends the walk, so a ring
        // is not followed twice.
        for (int32_t depth = 1; depth < kMaxChainDepth; ++depth)
        {
            const SystemObjectPtr child = Resolve(ULong(*chain.back(), CHILDID));
            if (!child || std::find(chain.begin(), chain.end(), child) != chain.end())
                break;
            chain.push_back(child);
        }
        GameObjectManager& manager = GAMEOBJECTMANAGER();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            CELLPARTITIONSYSTEM().RemoveObject((*it)->GetId());
            manager.DestroyObject((*it)->GetId());
        }
    }
    if (!object)
    {
        BUILDTOOLS().EndTool();
        m_PreviewObject = 0;
        ClearCellMarks();
    }
}

void BuildSystemImpl::DeleteSelection()
{
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    const SystemObjectPtr object = Resolve(focus.GetFocusedObject());
    // An object on a locked cell is kept and merely loses the focus. Otherwise the removal, with
    // its refund and all that it drags along, forms one undo step that is closed at once.
    if (object && !IsObjectCellLocked(object))
    {
        UndoSystemImpl& undo = UNDOSYSTEM();
        undo.BeginStep();
        RemoveObject(object->GetId(), true);
        undo.Commit();
    }
    focus.ResetFocus();
}

bool BuildSystemImpl::Undo()
{
    return UNDOSYSTEM().Undo();
}

bool BuildSystemImpl::Redo()
{
    return UNDOSYSTEM().Redo();
}

void BuildSystemImpl::ApplyBulldozer()
{
    UNDOSYSTEM().BeginStep();
    if (TERRAFORMSYSTEM().GetSettings().m_Kind != TerraformToolSettings::Bulldozer)
        return;
    // Stays switched on after this call; LeaveTool switches it off.
    BUILDTOOLS().SetBulldozing(true);
    BUILDTOOLS().Bulldoze();
    ReportToolUse("bulldozer", false);
}

void BuildSystemImpl::MarkCellAt(float x, float y)
{
    // Earlier marks go first, so at most one cell is marked. A point outside the ground grid
    // therefore just clears the old mark.
    ClearCellMarks();
    World& world = WORLD();
    const int32_t cell = world.GetCellIndexAt(x, y);
    if (cell < 0 || static_cast<size_t>(cell) >= world.m_GroundGrid.GetCells().size())
        return;
    GROUNDVIEWER().SetHighlightMode(2);
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    terraform.SetLayerCell(2, cell, false);
    terraform.NotifyChanges(true, false);
}

void BuildSystemImpl::ClearCellMarks()
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    terraform.ClearLayer(2);
    terraform.NotifyChanges(true, false);
}

bool BuildSystemImpl::IsObjectCellLocked(const SystemObjectPtr& object) const
{
    if (!object)
        return false;
    bool found = false;
    int32_t cell = object->FindIntVariable(CELL, found);
    // A missing CELL counts as cell 0, as in CanPlaceObject; only a negative value leads to the
    // lookup by position.
    if (!found)
        cell = 0;
    // An object that no system has filed in its cell yet (-1, as every object of a level that
    // was just loaded) stands on the cell under its position.
    if (cell < 0)
        if (const NiPoint3* at = object->FindVec3Variable(TRANSLATION))
            cell = WORLD().GetCellIndexAt(at->x, at->y);
    return WORLD().IsCellLocked(cell);
}

// Removing ------------------------------------------------------------------------------------

bool BuildSystemImpl::RemoveObject(uint32_t id, bool refund)
{
    // Holds the ids that calls further up the stack are removing. The guard refuses them, so
    // objects linked to each other do not remove one another endlessly, and it limits the nesting
    // to kMaxRemovalDepth.
    static std::vector<uint32_t> removing;
    const SystemObjectPtr object = Resolve(id);
    if (!object)
        return false;
    const ChainGuard guard(removing, id, kMaxRemovalDepth);
    if (!guard.Entered())
        return false;
    GameObject& o = *object;
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    if (focus.GetFocusedObject() == id)
        focus.ResetFocus();
    std::vector<uint32_t> linked;
    // Removing a door gives no refund and does not reach the objects linked to it, so RemoveDoors
    // cannot bring down the building. For other objects the partner list is copied here, before
    // the links are cut below. Jambs cascade but are not refunded.
    if (!o.GetBoolVariable(DOOR))
    {
        bool found = false;
        linked = o.FindIdListVariable(LINKEDOBJECTS, found);
        if (refund && !o.GetBoolVariable(JAMB))
            BookObjectPrice(object, PriceFactor(o), false, false);
    }
    // Collected now, because the links to the jambs are gone once the object has been taken from
    // its partners.
    std::vector<uint32_t> jambs;
    if (o.GetBoolVariable(FENCE) || o.GetBoolVariable(GATE))
    {
        const int32_t count = LinkedObjects::Count(object, JAMB);
        for (int32_t i = 0; i < count; ++i)
            jambs.push_back(LinkedObjects::FindFirst(object, JAMB, i));
    }
    // Recorded while links, ground lock and child are still in place; the steps below take them
    // apart.
    UNDOSYSTEM().RecordRemovedObject(object, refund);
    LinkedObjects::RemoveFromPartners(object);
    ReleaseGroundUnderObject(object);
    AISYSTEM().ScanRemovedObject(object);
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // Counted before DestroyObject, so an entrance that is being removed still counts itself, and
    // 1 means that it is the last.
    if (o.GetBoolVariable(MARKETING) && manager.CountObjects("entrance", "door") == 1)
        AIMARKETINGSYSTEM().StopMarketing("default");
    if (o.GetBoolVariable(HEATRADIATOR) || o.GetBoolVariable(COOLINGUNIT))
        focus.ShadeInfluenceArea(object, true);
    const uint32_t child = ULong(o, CHILDID);
    if (child != 0)
        RemoveObject(child, false);
    manager.DestroyObject(id);

    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    FenceSnapper& snapper = FENCESNAPPER();
    for (uint32_t jambId : jambs)
    {
        const SystemObjectPtr jamb = Resolve(jambId);
        if (!jamb || !snapper.CheckLinkedStructures(jamb))
            continue;
        // The jamb is lined up with a fence that is still linked to it, or with a gate if it has
        // no fence. Without either it stays as it is.
        SystemObjectPtr fence = Resolve(LinkedObjects::FindFirst(jamb, FENCE, 0));
        if (!fence)
            fence = Resolve(LinkedObjects::FindFirst(jamb, GATE, 0));
        if (!fence)
            continue;
        // The link has to hold in both directions: the fence must also list this jamb, or its
        // heading is not used.
        bool linkedToFence = false;
        const int32_t count = LinkedObjects::Count(fence, JAMB);
        for (int32_t i = 0; i < count && !linkedToFence; ++i)
            linkedToFence = LinkedObjects::FindFirst(fence, JAMB, i) == jambId;
        if (!linkedToFence)
            continue;
        // The jamb takes the fence's heading, turned by half a circle when IsInFront answers no.
        float angle = Heading(*fence);
        if (!collision.IsInFront(jamb, fence))
            angle += kSystemPi;
        // The order matters. The ground is released with the jamb's old heading, since the brush
        // takes its angle from the object; after turning, the rectangle would cover other cells.
        // Only then is the jamb turned, its ground shaped again and the obstacle fixed in the new
        // direction.
        ReleaseGroundUnderObject(jamb);
        collision.UnfixObject(jamb);
        collision.RefreshGameObject(jamb, angle);
        ShapeGroundUnderObject(jamb, true);
        collision.FixObject(jamb);
        // The doors were placed for the old heading, so they are removed and created anew. The
        // structures are checked a second time because removing the doors has changed the jamb's
        // links.
        RemoveDoors(jamb);
        if (snapper.CheckLinkedStructures(jamb))
            AddDoors(jamb);
    }
    for (uint32_t other : linked)
    {
        const SystemObjectPtr partner = Resolve(other);
        if (!partner)
            continue;
        bool found = false;
        const int64_t least = IntegerOf(*partner, MINNUMLINKS, found);
        // The object has already left its partners' lists, so the size is what remains. A partner
        // with MINNUMLINKS 2 and one link left is removed too, which may carry on to its own
        // partners. Without the variable the minimum is 0 and the partner stays.
        if (LinkedObjects::Size(partner) < least)
            RemoveObject(other, false);
    }
    return true;
}

void BuildSystemImpl::RemoveDoors(const SystemObjectPtr& object)
{
    if (!object)
        return;
    // The ids are listed before any door is removed, because each removal takes a link out of the
    // object's list and would shift the index that FindFirst uses.
    std::vector<uint32_t> doors;
    const int32_t count = LinkedObjects::Count(object, DOOR);
    for (int32_t i = 0; i < count; ++i)
        doors.push_back(LinkedObjects::FindFirst(object, DOOR, i));
    for (uint32_t door : doors)
        RemoveObject(door, false);
}

void BuildSystemImpl::ReleaseGroundUnderObject(const SystemObjectPtr& object)
{
    if (!object || !object->GetBoolVariable(GROUNDLOCKER))
        return;
    PushTerraformSettings();
    SetBrushToObject(*object, GroundMargin(*object));
    TERRAFORMSYSTEM().LockGroundArea(true);
    PopTerraformSettings();
}

bool BuildSystemImpl::FindOverlappingObjects(const SystemObjectPtr& object, IdSet& result,
                                             bool withActors)
{
    if (!object)
        return false;
    PushTerraformSettings();
    // The footprint, widened by 100 on each side, only picks candidates by ground cell; the
    // obstacle tests below decide. Ids are added to result without clearing it, so ids the caller
    // left in it also make the answer true.
    SetBrushToObject(*object, 100.0f);
    CellSet cells;
    if (TERRAFORMSYSTEM().CollectAreaCellsInto(cells))
    {
        IdSet found;
        CELLPARTITIONSYSTEM().CollectObjectsInCells(cells, found, withActors);
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        const std::string kind = StringOf(*object, COLLISIONTYPE);
        for (uint32_t id : found)
        {
            const SystemObjectPtr other = Resolve(id);
            // A placed object is a fixed obstacle, a preview or a walking actor a loose one.
            if (other && other != object &&
                (collision.TestAgainstObstacleOf(object, other, kind.c_str(), false) ||
                 collision.TestAgainstObstacleOf(object, other, kind.c_str(), true)))
                result.insert(id);
        }
    }
    PopTerraformSettings();
    return !result.empty();
}

bool BuildSystemImpl::FindObjectsInRadius(iShape* shape, float radius, const NiPoint3& point,
                                          IdSet& result, const std::string& context,
                                          bool withActors)
{
    PushTerraformSettings();
    TerraformToolSettings& brush = TERRAFORMSYSTEM().GetSettings();
    // A round brush 100 larger than the radius gathers the candidates: a radius of 300 searches
    // with a half size of 400. The shape tests below then decide which of them count.
    brush.m_Rectangle = false;
    brush.m_HalfSizeX = brush.m_HalfSizeY = radius + 100.0f;
    brush.m_CenterX = point.x;
    brush.m_CenterY = point.y;
    brush.m_Angle = 0.0f;
    CellSet cells;
    IdSet found;
    if (TERRAFORMSYSTEM().CollectAreaCellsInto(cells))
        CELLPARTITIONSYSTEM().CollectObjectsInCells(cells, found, withActors);
    PopTerraformSettings();
    if (found.empty())
        return !result.empty();
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const cPosition position = collision.PositionAt(point.x, point.y);
    if (position.cell < 0)
        return false;
    // Each candidate is tested both as a loose and as a fixed obstacle, as in
    // FindOverlappingObjects, so that placed objects are found as well as previews and actors.
    for (uint32_t id : found)
        if (const SystemObjectPtr other = Resolve(id);
            other && (collision.TestAgainstShape(other, shape, position, context.c_str(), false) ||
                      collision.TestAgainstShape(other, shape, position, context.c_str(), true)))
            result.insert(id);
    return !result.empty();
}

// The save game -------------------------------------------------------------------------------

bool BuildSystemImpl::AddGroundObject(const SystemObjectPtr& object)
{
    // Null and objects that neither lock nor shape the ground are passed over, and the answer is
    // still true.
    if (object && (object->GetBoolVariable(GROUNDLOCKER) || object->GetBoolVariable(TERRAFORMER)))
        m_GroundObjects.insert(object->GetId());
    return true;
}
