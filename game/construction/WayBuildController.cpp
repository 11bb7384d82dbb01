/*
 * Paints a way in stretches: Start sets out a pin at each end, Preview walks the build object
 * along its route and shows the surface on the cells it crosses, and Commit keeps what is shown.
 * Start pushes the terraform settings, and either its own failure branch or Stop pops them, so a
 * successful Start needs one matching Stop. The walk moves the build object itself, which is why
 * the pins can be placed from its POSITION afterwards. Pins are held as ids, with 0 for no pin.
 */
#include "game/construction/WayBuildController.h"

#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/TerraformToolSettings.h"
#include "game/data/ConfigObject.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include <cstdlib>

namespace
{
using WayObjectPtr = BuildController::ObjectPtr;

constexpr char16_t kSourceFile[] = u"Source\\WayBuildController";
constexpr const char* kPinFolder = "cursor";
// The brush of a build object without a DIMENSION.
constexpr float kDefaultWidth = 100.0f;

// Id 0 skips the lookup and gives null, so callers test the pointer and not the id.
WayObjectPtr WayResolve(uint32_t id)
{
    WayObjectPtr object;
    if (id != 0)
        GAMEOBJECTMANAGER().GetObjectById(id, object);
    return object;
}

// How far the build object still has to go: the length of its route and where it stands.
struct Progress
{
    size_t points = 0;
    cPosition position{};
    bool operator==(const Progress&) const = default;
};

// An object without a path counts as 0 points. Preview compares one of these from before an
// advance with one from after it, and a change in either field counts as progress.
Progress ProgressOf(const GameObject& object)
{
    Progress progress;
    if (const iPath* path = object.GetPath())
        progress.points = static_cast<size_t>(path->size());
    bool found = false;
    progress.position = object.FindCellVariable(POSITION, found);
    return progress;
}
} // namespace

WayBuildController::~WayBuildController() = default;

bool WayBuildController::Start(WayObjectPtr buildObject)
{
    // The old ids are forgotten here, not destroyed, so a running drawing has to be stopped before
    // the next Start.
    m_StartPin = m_EndPin = 0;
    if (!buildObject)
        return false;
    PushTerraformSettings();
    bool found = false;
    const cPosition position = buildObject->FindCellVariable(POSITION, found);
    const float height = buildObject->FindVec3Variable(TRANSLATION, found).z;
    m_StartPin = CreatePin("start", position, height);
    if (m_StartPin != 0)
        m_EndPin = CreatePin("end", position, height);
    if (m_EndPin != 0)
        return true;
    // Drawing does not begin, so Stop will not run: the brush and the pin go back now.
    PopTerraformSettings();
    DestroyPin(m_StartPin);
    return false;
}

uint32_t WayBuildController::CreatePin(const std::string& item, const cPosition& position,
                                       float height)
{
    // A missing item and a failed creation both leave the pointer null and share the logged exit
    // below.
    const WayObjectPtr pin = ConfigObject::ItemExists(item, kPinFolder)
                                 ? GAMEOBJECTMANAGER().CreateObject(item, kPinFolder, true, 0)
                                 : nullptr;
    if (!pin)
    {
        LogFiles& log = LOGFILES();
        log.m_File = kSourceFile;
        log.m_Line = 226;
        log.LogDebugArgs(false, u"# in # not found", NarrowToWide(item), NarrowToWide(kPinFolder));
        return 0;
    }
    if (NiPoint3* translation = pin->FindVec3Variable(TRANSLATION))
        translation->z = height;
    COLLISIONSYSTEM().SetAgentPosition(pin, position);
    GRAPHICSYSTEM().AddObject(pin);
    return pin->GetId();
}

void WayBuildController::SetWidth(const WayObjectPtr& buildObject)
{
    TerraformToolSettings& settings = TERRAFORMSYSTEM().GetSettings();
    if (NiPoint3* dimension = buildObject ? buildObject->FindVec3Variable(DIMENSION) : nullptr)
        dimension->y = settings.m_HalfSizeY;
    else
        settings.SetSize(kDefaultWidth, kDefaultWidth);
}

bool WayBuildController::Preview(WayObjectPtr buildObject)
{
    // This return comes before RestorePreview, so a surface already shown stays as it is.
    if (!m_RouteFlag || !buildObject)
        return false;
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    terraform.SetActive(true);
    // The last preview is taken back before the new walk; otherwise cells of the old route would
    // stay painted beside the new one.
    terraform.RestorePreview();
    SetWidth(buildObject);
    GameObject& object = *buildObject;
    bool found = false;
    // A copy, so the c_str() handed to each advance stays valid while the object changes.
    const std::string context = object.FindStringVariable(COLLISIONTYPE, found);

    World& world = WORLD();
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const int32_t columns = world.GetNumCellsPerSide();
    const int32_t cellCount = world.GetCellCount();
    // Cells are numbered row by row: with 10 columns, column 4 of row 5 is cell 54. Outside the
    // square the answer is -1.
    const auto cellOf = [&](int32_t column, int32_t row)
    {
        if (column < 0 || row < 0 || column >= columns || row >= columns)
            return -1;
        return column + row * columns;
    };
    bool first = true;
    int32_t lastColumn = 0, lastRow = 0;
    // The test on columns also guards the division and remainder below against zero.
    while (columns > 0 && GameObjectHasPath(buildObject))
    {
        const Progress before = ProgressOf(object);
        uint32_t hit = 0;
        const bool free =
            collision.TestPathFree(buildObject, kPaintStep, hit, context.c_str(), false);
        // An advance that is stopped, or that leaves the route and the position as they were,
        // would repeat for ever: the painting ends where it stands.
        if (!free || ProgressOf(object) == before)
            break;
        const cPosition at = object.FindCellVariable(POSITION, found);
        const int32_t cell =
            world.GetCellIndexAt(static_cast<float>(at.x), static_cast<float>(at.y));
        // Off the map nothing is painted but the walk goes on; the progress check above still ends
        // it.
        if (cell < 0 || cell >= cellCount)
            continue;
        const int32_t column = cell % columns;
        const int32_t row = cell / columns;
        // A step that changes column and row at once would leave two cells touching at a corner.
        // With 10 columns, going from cell 43 to 54 paints 44 as well, or 53 if 44 is locked; if
        // both are locked the way ends at 43.
        if (!first && column != lastColumn && row != lastRow)
        {
            int32_t connecting = cellOf(column, lastRow);
            if (world.IsCellLocked(connecting))
                connecting = cellOf(lastColumn, row);
            if (world.IsCellLocked(connecting))
                break;
            terraform.PreviewCellSurface(connecting, kWaySurface);
        }
        first = false;
        lastColumn = column;
        lastRow = row;
        if (world.IsCellLocked(cell))
            break;
        terraform.PreviewCellSurface(cell, kWaySurface);
    }
    // Runs even if the walk painted nothing, because the restore above may have changed cells.
    terraform.NotifyChanges(false, true);
    terraform.SetActive(false);
    // The walk has moved the build object, so this is where painting ended, which may be short of
    // the cursor.
    MovePin(m_EndPin, buildObject);
    return true;
}

bool WayBuildController::Commit(WayObjectPtr buildObject)
{
    TERRAFORMSYSTEM().CommitPreview();
    MovePin(m_StartPin, buildObject);
    return true;
}

bool WayBuildController::Stop()
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    // Stretches not yet committed are dropped here, and the change is announced before the
    // settings go back.
    terraform.RestorePreview();
    terraform.NotifyChanges(false, true);
    PopTerraformSettings();
    DestroyPin(m_StartPin);
    DestroyPin(m_EndPin);
    return true;
}

void WayBuildController::MovePin(uint32_t pin, const WayObjectPtr& buildObject)
{
    const WayObjectPtr object = WayResolve(pin);
    // Pin 0 or a missing build object makes this a no-op, so Commit needs no check of its own.
    if (!object || !buildObject)
        return;
    bool found = false;
    if (NiPoint3* translation = object->FindVec3Variable(TRANSLATION))
        translation->z = buildObject->FindVec3Variable(TRANSLATION, found).z;
    COLLISIONSYSTEM().SetAgentPosition(object, buildObject->FindCellVariable(POSITION, found));
}

// The id is taken by reference and zeroed, so a second call does nothing.
void WayBuildController::DestroyPin(uint32_t& pin)
{
    if (pin != 0)
        GAMEOBJECTMANAGER().DestroyObject(pin);
    pin = 0;
}
