// The graphic system's object table: registering game objects, building their graphic objects
// from the objects' variables, dropping and removing them, and the single-object services.
#include "game/graphics/GraphicSystemImpl.h"

#include "game/environment/GroundViewerImpl.h"

#include "game/data/LogFiles.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiNode.h"
#include "platform/win32/CodePage.h"

namespace
{
// PickObject looks up the same text "ID" as it climbs from a hit node, so the two spellings must
// stay equal for picking to find an object.
constexpr char kIdDatum[] = "ID";

// The found flag is dropped, so a caller can't tell a missing variable from one that holds the
// returned value.
bool BoolOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindBoolVariable(id, found);
}

NiPoint3 Vec3Of(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindVec3Variable(id, found);
}
} // namespace

// True means the object was registered; the result of CreateObjectGraphic is ignored, so a failed
// build still leaves an entry without a graphic.
bool GraphicSystemImpl::AddObject(const std::shared_ptr<GameObject>& object)
{
    if (!object || !BoolOf(*object, GRAPHIC) || m_Objects->Contains(object->GetId()))
        return false;
    // The empty entry has to come first, because CreateObjectGraphic refuses an id that has none.
    m_Objects->Set(object->GetId(), nullptr);
    CreateObjectGraphic(object);
    return true;
}

// The result tells whether a billboard was added, not whether a graphic was made. Without a
// billboard system it returns false although the new graphic is already in the table.
bool GraphicSystemImpl::CreateObjectGraphic(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return false;
    GraphicObject* existing = nullptr;
    // Only an entry that exists and holds no graphic passes, which is also the state DropGraphic
    // leaves behind, so a dropped graphic can be built again here.
    if (!m_Objects->Get(object->GetId(), existing) || existing)
        return false;

    GraphicObjectPtr graphic = CreateGraphicObject(object);
    if (!graphic)
        return false;
    m_Objects->Set(object->GetId(), graphic);
    graphic->m_Batch = BoolOf(*object, BATCH);

    if (m_DebugSwitch)
        ShowDebugDisplays(*graphic, *object, true);

    const bool billboard =
        m_BillboardSystem &&
        m_BillboardSystem->AddObjectBillboard(object->GetId(), object->GetName(),
                                             object->GetFolder());
    graphic->m_Billboard = billboard;
    return billboard;
}

// A failed load is logged, not fatal: the graphic is still returned, possibly without a root. Code
// that takes graphics from the table must therefore test GetRoot(). Id 0 is refused; PickObject
// uses 0 for "nothing hit".
GraphicObjectPtr GraphicSystemImpl::CreateGraphicObject(const std::shared_ptr<GameObject>& object)
{
    if (!object || object->GetId() == 0)
        return nullptr;
    const GameObject& o = *object;

    GraphicObjectPtr graphic = new GraphicObject;
    graphic->SetObjectId(o.GetId());
    graphic->m_CreatedByTable = true;
    graphic->m_ShadowsEnabled = m_ShadowsSwitch;
    graphic->m_ShadowSizeExponent = m_ShadowDetail;

    // With "SHADOW" the shadow falls on the terrain.
    if (o.HasVariable(SHADOW) && GROUNDVIEWER().IsBuilt())
        graphic->SetShadowGround(GROUNDVIEWER().GetRoot());

    const NiPoint3 position = Vec3Of(o, TRANSLATION);
    const NiPoint3 rotation = Vec3Of(o, ROTATION);
    const NiPoint3 dimension = Vec3Of(o, DIMENSION);
    graphic->SetPosition(position.x, position.y, position.z);
    graphic->SetRotation(rotation.x, rotation.y, rotation.z);
    graphic->SetDimension(dimension.x, dimension.y, dimension.z);

    graphic->m_Copy = BoolOf(o, COPY);
    graphic->m_Prepack = BoolOf(o, PREPACK);
    graphic->SetPlay(BoolOf(o, PLAY));
    graphic->SetLoop(BoolOf(o, LOOP));

    // For a door the JAMB and FENCE variables are ignored, and both flags keep the values a new
    // GraphicObject has.
    if (!BoolOf(o, DOOR))
    {
        graphic->m_Jamb = BoolOf(o, JAMB);
        graphic->m_Fence = BoolOf(o, FENCE);
    }
    graphic->m_Particle = BoolOf(o, PARTICLE);

    // The near factor goes in unscaled. Hide and shadow cull share one factor, so their ratio
    // holds: 100 and 50 with a factor of 2 become 200 and 100.
    graphic->SetLodDistances(o.GetNearFactor(), o.GetFarFactor() * m_FarDistanceFactor,
                             o.GetHideFactor() * m_HideDistanceFactor,
                             o.GetShadowCullFactor() * m_HideDistanceFactor);

    // Without a SCALE variable the global scale isn't applied either.
    if (o.HasFloatVariable(SCALE))
    {
        bool found = false;
        graphic->SetScale(o.FindFloatVariable(SCALE, found) * m_GlobalScale);
    }

    // CAST lets an object borrow another resource's name; the folder is still the object's own.
    bool found = false;
    const std::string& cast = o.FindStringVariable(CAST, found);
    const std::string& name = cast.empty() ? o.GetName() : cast;
    // The object's "TEXTURELIST" is not read: the graphic object's loader takes the resource
    // name and group only, and the textures come with the resource.
    if (!graphic->LoadGraphic(name, o.GetFolder()))
    {
        LogFiles& log = LOGFILES();
        log.m_File = u"GraphicSystem.cpp";
        log.m_Line = __LINE__;
        log.LogDebugArgs(false, u"init graphic data (#/#) failed",
                         platform::Cp1252ToUtf16(o.GetName()),
                         platform::Cp1252ToUtf16(o.GetFolder()));
    }

    if (NiNode* root = graphic->GetRoot())
    {
        // The root takes its own reference when it accepts the datum; a refused one goes with
        // this pointer.
        NiPointer<NiIntegerExtraData> datum = new NiIntegerExtraData(int32_t(o.GetId()));
        root->AddExtraData(kIdDatum, datum);
        // Paired with the detach in DestroyGraphicObject; a root attached here must pass through
        // there before it is let go.
        LIGHTSYSTEM().AttachAffectedNode(root);
    }

    graphic->CreateShadows();

    if (graphic->m_Particle)
        SetGraphicEmitters(graphic, !BoolOf(o, STOP));

    UpdateObject(graphic, o, CAMERASYSTEM().GetMasterCamera());

    return graphic;
}

// Undoes the outside ties made by CreateGraphicObject but frees nothing itself, since others may
// still hold the graphic. The pointer is used unchecked, so callers test it for null first.
void GraphicSystemImpl::DestroyGraphicObject(GraphicObject* graphic)
{
    graphic->DestroyShadows();
    if (NiNode* root = graphic->GetRoot())
    {
        LIGHTSYSTEM().DetachAffectedNode(root);
        root->RemoveExtraData(kIdDatum);
    }
}

// The entry itself stays, with no graphic; RemoveObject is the one that deletes it.
void GraphicSystemImpl::DropGraphic(uint32_t id)
{
    GraphicObject* graphic = nullptr;
    if (!m_Objects->Get(id, graphic) || !graphic)
        return;
    DestroyGraphicObject(graphic);
    // The table's reference goes; the object dies unless someone else still holds it.
    m_Objects->Set(id, nullptr);
}

void GraphicSystemImpl::RemoveObject(uint32_t id)
{
    if (m_BillboardSystem)
        m_BillboardSystem->RemoveObjectBillboard(id);
    DropGraphic(id);
    m_Objects->Remove(id);
}

void GraphicSystemImpl::RemoveAllObjects()
{
    m_Objects->ForEach(
        [this](uint32_t, GraphicObject* graphic)
        {
            if (graphic)
                DestroyGraphicObject(graphic);
        });
    // The table is emptied after the walk, so it doesn't change while ForEach is running over it.
    m_Objects->RemoveAll();
}

// Asks for the GRAPHIC variable and a table entry, not for a built graphic: an object whose
// graphic was dropped still gives true.
bool GraphicSystemImpl::HasGraphic(const std::shared_ptr<GameObject>& object) const
{
    return object && BoolOf(*object, GRAPHIC) && m_Objects->Contains(object->GetId());
}

bool GraphicSystemImpl::HasObject(uint32_t id) const
{
    return m_Objects->Contains(id);
}

// Null stands for an entry without a graphic as well as for an unknown id. The pointer carries no
// reference of its own, so it shouldn't be kept past a drop or removal.
GraphicObject* GraphicSystemImpl::GetGraphicObject(uint32_t id) const
{
    GraphicObject* graphic = nullptr;
    m_Objects->Get(id, graphic);
    return graphic;
}

uint32_t GraphicSystemImpl::GetObjectCount() const
{
    return m_Objects->GetCount();
}

void GraphicSystemImpl::SetObjectEmitters(const std::shared_ptr<GameObject>& object, bool on)
{
    if (object)
        SetGraphicEmitters(GetGraphicObject(object->GetId()), on);
}

void GraphicSystemImpl::SetGraphicEmitters(GraphicObject* graphic, bool on)
{
    if (graphic && graphic->GetRoot())
        EnableEmitters(graphic->GetRoot(), on);
}

// Flag 1 is the one value that acts; RefreshShadows passes it after a device reset.
void GraphicSystemImpl::InvalidateAllShadows(int32_t flag)
{
    if (flag != 1)
        return;
    m_Objects->ForEach(
        [](uint32_t, GraphicObject* graphic)
        {
            if (graphic)
                graphic->InvalidateShadows();
        });
}
