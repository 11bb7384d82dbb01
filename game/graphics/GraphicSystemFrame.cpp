// The graphic system's frame: the per-tick update (visibility, variable copies, billboards,
// icons and tags, the ground point under the mouse) and the fixed order in which Render draws
// one camera's scene.
#include "game/graphics/GraphicSystemImpl.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriStrips.h"
#include "game/ai/AISystemImpl.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicFrameLists.h"
#include "game/graphics/GraphicFrameSiblings.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSiblings.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/RenderBatching.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// This bit and the next repeat GraphicSettings::ICONS and TREES_AFTER_WATER and must keep the same
// values.
constexpr uint32_t kIconFeature = 0x01;
constexpr uint32_t kLateTreesFeature = 0x08;
// Objects with this render mode are held back from the opaque pass and drawn after the transparent
// geometry.
constexpr int32_t kAfterTransparentMode = 60;
// Has to match the number of names in the icon table of GraphicSystemBillboards.cpp.
constexpr uint32_t kIconCount = 9;
constexpr float kFadeFraction = 0.2f;
constexpr float kIconSizePerDistance = 0.044444446f;
constexpr float kIconMinimumSize = 25.0f;
// Measured in the dimension's z, which Render passes on as the half height: at z = 100 the icon
// floats 225 above the object's position.
constexpr float kIconRaise = 2.25f;

bool BoolOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindBoolVariable(id, found);
}

// A missing variable reads as the zero vector. An object without DIMENSION thus gets radius 0 in
// the view test instead of being dropped.
NiPoint3 Vec3Of(const GameObject& object, int32_t id)
{
    bool found = false;
    const NiPoint3& value = object.FindVec3Variable(id, found);
    return found ? value : NiPoint3{0.0f, 0.0f, 0.0f};
}

float FloatOf(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float& value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}

float Length(const NiPoint3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// What the object's geometry hands to the renderer's batch: the property and effect state of
// the batch's first geometry opens it, every geometry is added, the flush closes it.
class RendererBatch : public GraphicObject::Batch
{
public:
    explicit RendererBatch(NiRenderer& renderer) : m_Renderer(renderer) {}
    void SetModelData(NiGeometry*) override {}
    // Opens the renderer's batch only. Closing it is left to RunBatch, because the geometry cannot
    // tell which object is the last.
    void SetRenderState(NiGeometry* geometry) override
    {
        m_Renderer.BeginBatch(geometry->GetPropertyState(), geometry->GetEffectState());
    }
    void AddShape(NiTriShape* shape) override
    {
        m_Renderer.BatchRenderShape(shape, 0, nullptr, 0, 0);
    }
    void AddStrips(NiTriStrips* strips) override
    {
        // Strips can be batched only by the DX9 renderer; with any other renderer they are not
        // drawn through this path.
        if (auto* dx9 = dynamic_cast<NiDX9Renderer*>(&m_Renderer))
            dx9->BatchTriStrips(strips);
    }

private:
    NiRenderer& m_Renderer;
};

// Runs the object calls of one batch with the batch flag; a cleared flag means a renderer
// batch was opened and is flushed.
template <class Visit>
void RunBatch(NiRenderer& renderer, Visit&& visit)
{
    // The object calls clear the flag when they open a batch. If every object of the batch was
    // drawn singly it stays true, and EndBatch is left out because nothing was opened.
    bool first = true;
    visit(first);
    if (!first)
        renderer.EndBatch();
}
} // namespace

// A null argument installs the default siblings, since UpdateFrame and Render use m_FrameSiblings
// without testing it.
void GraphicSystemImpl::SetFrameSiblings(std::unique_ptr<GraphicFrameSiblings> siblings)
{
    m_FrameSiblings = siblings ? std::move(siblings) : std::make_unique<GraphicFrameSiblings>();
}

// True only if filled terrain is drawn and the surroundings leave no gap. Wireframe terrain does
// not count, as the background shows between its lines. Without m_Siblings the sky is taken as
// closed.
bool GraphicSystemImpl::CoversScreen() const
{
    // The surroundings may leave parts of the screen open too.
    const bool skyOpen = m_Siblings && m_Siblings->Run(GraphicSiblings::EXTERIOR_NEEDS_CLEAR);
    return m_GroundSwitch && !IsWireframe() && m_FrameSiblings->DrawsTerrain() && !skyOpen;
}

// ---- the per-tick update ------------------------------------------------------------------------

bool GraphicSystemImpl::Update(const EventData&)
{
    // The time is the tick count times the length of a tick, so it follows the simulation and not
    // the clock: 200 ticks of 0.05 seconds give 10.
    const AISystemImpl& ai = AISYSTEM();
    const float time = static_cast<float>(ai.GetTickCount()) * ai.GetSecondsPerTick();
    UpdateFrame(CAMERASYSTEM().GetMasterCamera(), time);
    return false;
}

// Decides which graphics are visible, copies the game variables into those and queues their
// sprites; Render then works from the flags and sprites left here. With m_UpdateSwitch off, the
// visibility of the last walk stays in force while plants, mouse point and focus still move on.
// The result is false on every path.
bool GraphicSystemImpl::UpdateFrame(NiCamera* camera, float time)
{
    if (!camera)
        return false;
    m_FrameSiblings->SetPlantCamera(camera);

    if (m_UpdateSwitch)
    {
        CBillboardSystem* billboards = m_BillboardSystem.get();
        // Empties the sprites of the last tick first, because tags, icons and billboards are all
        // queued further down.
        if (billboards)
            billboards->ResetBatches();

        // The table may gain graphics during the walk: walk a snapshot.
        std::vector<std::pair<uint32_t, GraphicObject*>>& walk = m_RenderLists->walk;
        // The vector belongs to the render lists, so its memory is reused from tick to tick.
        walk.clear();
        m_Objects->ForEach(
            [&walk](uint32_t id, GraphicObject* graphic) { walk.emplace_back(id, graphic); });

        m_Visible.clear();
        const NiPoint3 eye = camera->GetWorldLocation();
        const GameObjectManager& manager = GAMEOBJECTMANAGER();
        for (const auto& [id, graphic] : walk)
        {
            std::shared_ptr<GameObject> object;
            // An id whose game object is gone is skipped; its graphic keeps the flags it had.
            if (!manager.GetObjectById(id, object) || !object)
                continue;
            const GameObject& o = *object;
            const NiPoint3 position = Vec3Of(o, TRANSLATION);
            const float distance = Length(position - eye);
            // Set for hidden objects too, before any test can end this turn of the loop.
            if (graphic)
                graphic->m_CameraDistance = distance;

            // The limit itself counts as out: hide factor 500 times 2 gives 1000, so an object at
            // 1000 is hidden and one at 999 is not. The negated form also hides an object whose
            // distance is not a number. Apart from distance, HIDEONSTOP hides an object while STOP
            // is set.
            const bool out = !(o.GetHideFactor() * m_HideDistanceFactor > distance) ||
                             (BoolOf(o, HIDEONSTOP) && BoolOf(o, STOP));
            bool inView = false;
            if (!out)
            {
                // The tag marks objects whose name equals m_TagName. Object names are held in code
                // page 1252 and the tag name in UTF-16, so the name is converted before the
                // comparison.
                if (billboards && graphic && m_TagSprite != 0 && !m_TagName.empty() &&
                    m_TagName == platform::Cp1252ToUtf16(o.GetName()))
                {
                    bool found = false;
                    const int32_t cell = o.FindIntVariable(CELL, found);
                    // An object in a locked cell gets no tag.
                    if (!WORLD().IsCellLocked(cell))
                    {
                        NiPoint3 at = graphic->GetPosition();
                        at.z += 2.0f * graphic->GetDimension().z;
                        billboards->DrawSprite(m_TagSprite - 1, at, m_TagWidth, m_TagHeight, eye, 1.0f,
                                               1.0f, 1.0f, m_TagAlpha, true);
                    }
                }
                // Graphics are made on demand, when the object first comes within its hide
                // distance. The walk runs over the snapshot, so the new graphic takes part from
                // the next tick at the earliest.
                if (!graphic)
                {
                    CreateObjectGraphic(object);
                    continue;
                }
                // The radius is the length of the dimension vector, which reaches the corners of
                // the box: (3, 4, 12) gives 13.
                const float radius = Length(Vec3Of(o, DIMENSION));
                inView = ObjectInViewSides(*camera, position, radius);
            }
            if (!graphic)
                continue;
            if (inView)
            {
                // Variables are copied for objects in view only, so a graphic out of view keeps
                // the position and state from when it was last seen. The copy has to come before
                // the queueing below, which reads position, decay and cull distance.
                UpdateObject(graphic, o, camera);
                bool found = false;
                const uint32_t icon = o.FindULongVariable(OBJECTICON, found);
                m_Visible.push_back({graphic, icon});
            }
            // The old flag must be saved before the new one overwrites it.
            graphic->m_VisibleLastFrame = graphic->m_Visible;
            graphic->m_Visible = inView;
        }

        // Far first; objects less than a unit apart count as equal.
        std::sort(m_Visible.begin(), m_Visible.end(),
                  [](const VisibleEntry& a, const VisibleEntry& b) {
                      return static_cast<int32_t>(b.object->m_CameraDistance -
                                                  a.object->m_CameraDistance) < 0;
                  });
        for (const VisibleEntry& entry : m_Visible)
        {
            // Icon and billboard of an object are queued together, so the far-to-near order holds
            // across both kinds of sprite.
            QueueIcon(entry, eye);
            QueueBillboard(entry.object, eye);
        }

        if (m_CameraWaterDepth > 0.0f)
            m_FrameSiblings->UpdateDeepSeaVolumes(camera, time, billboards);
        // Stands after all calls that are given the billboard system in this tick, so that the
        // bounds cover what they queued.
        if (billboards)
            billboards->UpdateBounds(camera);
    }

    m_FrameSiblings->PlantCameraPass(camera);
    m_FrameSiblings->UpdatePlants(time);
    FindMouseGroundPoint(camera);
    m_FrameSiblings->UpdateFocus(time, camera);
    return false;
}

void GraphicSystemImpl::QueueIcon(const VisibleEntry& entry, const NiPoint3& eye)
{
    // Icon indexes past the sprite table show nothing.
    if (!(GetGraphicSettings().enabledFeatures & kIconFeature) ||
        !(m_DisplayFlags & kDisplayObjectIcons) || !m_BillboardSystem || entry.icon == 0 ||
        entry.icon >= kIconCount || entry.icon >= m_IconSprites.size())
        return;
    GraphicObject* graphic = entry.object;
    const float distance = graphic->m_CameraDistance;
    const float fade = FadeFactor(distance, graphic->GetCullDistance(), kFadeFraction);
    // An icon faded out completely is not queued at all; the negated test also drops a fade that
    // is not a number.
    if (!(fade > 0.0f))
        return;
    NiPoint3 at = graphic->GetPosition();
    at.z += kIconRaise * graphic->GetDimension().z;
    // Growing with the distance keeps the icon's size on the screen about constant: 900 away gives
    // 40. Below 562.5 the minimum of 25 takes over and the icon looks larger as the camera comes
    // closer.
    const float size = std::max(distance * kIconSizePerDistance, kIconMinimumSize);
    // The table holds index plus one, so 0 means that no sprite was found. Without this test the
    // subtraction below would give -1.
    if (m_IconSprites[entry.icon] == 0)
        return;
    m_BillboardSystem->DrawSprite(m_IconSprites[entry.icon] - 1, at, size, size, eye, 1.0f, 1.0f, 1.0f,
                                  fade, false);
}

void GraphicSystemImpl::QueueBillboard(GraphicObject* graphic, const NiPoint3& eye)
{
    // Render leaves graphics shown as billboards out of its draw list, so their sprite has to be
    // queued here.
    if (!m_BillboardSystem || !graphic->IsBillboardShown())
        return;
    const float fade =
        FadeFactor(graphic->m_CameraDistance, graphic->GetCullDistance(), kFadeFraction);
    if (!(fade > 0.0f))
        return;
    const int32_t steps = m_AlphaSteps;
    // Decay picks the stage by rounding: with 4 steps, 0.6 gives 2.4 and stage 2. A decay of 1
    // gives 4, one past the last stage, and is moved back to 3. With 0 steps the result becomes
    // -1, which the call below raises to 0.
    int32_t step = static_cast<int32_t>(std::lround(steps * graphic->GetDecay()));
    if (step == steps)
        --step;
    m_BillboardSystem->DrawObjectBillboard(graphic->GetObjectId(), graphic->GetPosition(), eye,
                                           static_cast<uint32_t>(std::max(step, 0)), 1.0f, 1.0f,
                                           1.0f, fade);
}

void GraphicSystemImpl::FindMouseGroundPoint(NiCamera* camera)
{
    const EventSystemImpl& events = EVENTSYSTEM();
    NiPoint3 origin, direction, hit;
    const int32_t x = events.GetLastMouseX();
    const int32_t y = events.GetLastMouseY();
    // The order matters: negative mouse coordinates are refused before the casts, which would turn
    // -1 into 4294967295, and the ground is picked only with a valid ray. Any failure replaces the
    // last point with a default one, so no old hit stays behind.
    const bool found = x >= 0 && y >= 0 &&
                       camera->WindowPointToRay(static_cast<uint32_t>(x),
                                                static_cast<uint32_t>(y), origin, direction) &&
                       m_FrameSiblings->PickGround(origin, direction, hit);
    m_MouseGroundPoint = found ? GroundPoint{true, hit.x, hit.y, hit.z} : GroundPoint{};
}

void GraphicSystemImpl::UpdateObject(GraphicObject* graphic, const GameObject& o,
                                     NiCamera* camera)
{
    // Copies the object's variables into its graphic. Values guarded by a Has test keep the
    // graphic's previous value when the variable is missing; the others fall back to zero, so a
    // missing SCALE gives scale 0.
    if (!graphic)
        return;
    const NiPoint3 position = Vec3Of(o, TRANSLATION);
    graphic->SetPosition(position.x, position.y, position.z);
    if (o.HasVec3Variable(FRONTTRANSLATION))
    {
        const NiPoint3 p = Vec3Of(o, FRONTTRANSLATION);
        graphic->SetFrontPoint(p.x, p.y, p.z);
    }
    if (o.HasVec3Variable(BACKTRANSLATION))
    {
        const NiPoint3 p = Vec3Of(o, BACKTRANSLATION);
        graphic->SetBackPoint(p.x, p.y, p.z);
    }
    const NiPoint3 rotation = Vec3Of(o, ROTATION);
    graphic->SetRotation(rotation.x, rotation.y, rotation.z);
    if (o.HasFloatVariable(FRONTROTATION))
        graphic->SetFrontSlope(FloatOf(o, FRONTROTATION, 0.0f));
    if (o.HasFloatVariable(BACKROTATION))
        graphic->SetBackSlope(FloatOf(o, BACKROTATION, 0.0f));
    if (o.HasVec3Variable(PIVOTROTATION))
    {
        const NiPoint3 p = Vec3Of(o, PIVOTROTATION);
        graphic->SetPivotRotation(p.x, p.y, p.z);
    }
    const NiPoint3 dimension = Vec3Of(o, DIMENSION);
    graphic->SetDimension(dimension.x, dimension.y, dimension.z);

    // The global factor is applied on each copy, so a change of m_GlobalScale reaches an object at
    // its next visible tick.
    graphic->SetScale(FloatOf(o, SCALE, 0.0f) * m_GlobalScale);
    graphic->SetTimeScale(FloatOf(o, TIMESCALE, 0.0f));
    graphic->m_Outdoor = !BoolOf(o, INDOOR);
    if (o.HasFloatVariable(DECAY))
        graphic->SetDecay(FloatOf(o, DECAY, 0.0f));
    if (o.HasFloatVariable(TEXTUREWEIGHT))
        graphic->m_TextureWeight = FloatOf(o, TEXTUREWEIGHT, 0.0f);
    if (o.HasLongVariable(TEXTUREINDEX))
    {
        bool found = false;
        graphic->SetTextureIndex(o.FindLongVariable(TEXTUREINDEX, found));
    }
    graphic->m_RenderMode = o.GetRenderMode();

    // The near distance is handed back unchanged; the other three are worked out anew, so changed
    // distance factors take effect without a separate call. Shadows have their own cull factor but
    // share the hide distance factor. The hide product is the same as in UpdateFrame.
    graphic->SetLodDistances(graphic->GetNearDistance(), o.GetFarFactor() * m_FarDistanceFactor,
                             o.GetHideFactor() * m_HideDistanceFactor,
                             o.GetShadowCullFactor() * m_HideDistanceFactor);

    bool found = false;
    graphic->SetAnimation(static_cast<int32_t>(o.FindAnimCodeVariable(ANIMATION, found)));
    float time = FloatOf(o, TIME, 0.0f);
    const AISystemImpl& ai = AISYSTEM();
    const float gameTime = static_cast<float>(ai.GetTickCount()) * ai.GetSecondsPerTick();
    // A negative TIME on a playing animation means that it runs on the game's time. If nothing is
    // playing, the negative value goes on to Update as it is.
    if (time < 0.0f && graphic->IsPlaying())
        time = gameTime;
    // Comes after all the setters, so that the graphic is updated with the values of this tick;
    // the debug displays are placed after that.
    graphic->Update(time, camera);
    graphic->PlaceDebugDisplays(gameTime);
}

// ---- the per-frame work ---------------------------------------------------------------------------


void GraphicSystemImpl::Render(NiCamera* camera, bool preview)
{
    // Draws what UpdateFrame marked as visible, so that has to run first for a current picture. A
    // preview leaves out the sprites of billboard pass 0 and the weather particles.
    if (!camera || !camera->GetRenderer())
        return;
    NiRenderer& renderer = *camera->GetRenderer();
    GraphicFrameSiblings& siblings = *m_FrameSiblings;
    GraphicFrameLists& lists = *m_RenderLists;
    CBillboardSystem* billboards = m_BillboardSystem.get();
    const bool lateTrees = (GetGraphicSettings().enabledFeatures & kLateTreesFeature) != 0;

    // 1 to 6: camera, under water, lights, fog, sky, terrain.
    renderer.SetCameraData(camera->GetWorldLocation(), camera->GetWorldDirection(),
                           camera->GetWorldUpVector(), camera->GetWorldRightVector(),
                           camera->GetViewFrustum(), camera->GetViewPort(), false);
    // Without a sorter, sky and terrain are drawn at once instead of being collected for the
    // transparent pass.
    renderer.SetSorter(nullptr);
    UpdateUnderwater(m_CameraWaterDepth);
    // Read after UpdateUnderwater, which is given the current depth, so that the water order
    // further down fits this frame.
    const bool underwater = m_Underwater;
    LIGHTSYSTEM().UpdateLights();
    if (m_FogSwitch)
        siblings.SetFog(true);
    siblings.DrawSky(camera, m_SkydomeSwitch);
    if (m_GroundSwitch)
        siblings.DrawTerrain(camera);

    // 7, 8: the draw list, ordered by batch key, in batches and buckets.
    lists.draw.clear();
    m_Objects->ForEach([&lists](uint32_t, GraphicObject* graphic) {
        if (graphic && graphic->m_Visible && !graphic->IsBillboardShown() && !graphic->m_DrawLast)
            lists.draw.push_back({graphic, graphic->GetEntryId(), graphic->GetKind(),
                                  graphic->m_CameraDistance});
    });
    lists.buckets.Clear();
    // The buckets point to the batches of the last frame, so they are cleared before those batches
    // are freed.
    FreeBatches(lists.batches);
    SortDrawEntries(lists.draw.data(), lists.draw.size());
    // Works on the sorted list, where entries with the same key lie side by side.
    BuildBatches(lists.draw.data(), lists.draw.size(), lists.batches);
    SortBatchesIntoBuckets(lists.batches, lists.buckets);

    // 9: object shadows.
    if (m_ShadowsSwitch)
    {
        // Clouds take away up to 60 percent and fog up to all of the shadow. Cloud cover 0.5 and
        // fog 0.2 give 0.7 * 0.8 = 0.56, so a near shadow has alpha 0.4 * 0.56 = 0.224. When
        // undimmed, clouds do not count but fog still does.
        const float weather = (siblings.IsUndimmed() ? 1.0f : 1.0f - 0.6f * siblings.GetCloudCover()) *
                              (1.0f - siblings.GetFogAmount());
        m_Objects->ForEach([&](uint32_t, GraphicObject* graphic) {
            // Indoor objects cast no shadow here, and the limit is the shadow's own cull distance
            // rather than the object's.
            if (!graphic || !graphic->m_Visible || !graphic->m_Outdoor ||
                !(graphic->m_CameraDistance < graphic->GetShadowCullDistance()))
                return;
            const float alpha = 0.4f *
                                 FadeFactor(graphic->m_CameraDistance,
                                            graphic->GetShadowCullDistance(), kFadeFraction) *
                                 weather;
            const float color[4] = {0.0f, 0.0f, 0.0f, alpha};
            // The constant is global, so it must be set before each object's shadow is drawn;
            // otherwise the alpha of the object before it would be used.
            NiD3DShaderFactory::UpdateGlobalShaderConstant("ShadowColor", sizeof color, color);
            graphic->CullShadows(*camera);
        });
    }

    // 10 to 13: early trees, focus, the transparent sorter, frame constants.
    if (!lateTrees && !m_DebugSwitch)
        siblings.DrawTrees(camera);
    // Focus passes 0 and 1 come before the objects, pass 2 after the transparent geometry.
    siblings.DrawFocus(camera, 0);
    siblings.DrawFocus(camera, 1);
    if (!m_AlphaAccumulator)
        m_AlphaAccumulator = new NiAlphaAccumulator;
    // From here to FinishAccumulating, transparent geometry is collected so that it can be drawn
    // sorted after the opaque objects.
    m_AlphaAccumulator->StartAccumulating(camera);
    renderer.SetSorter(m_AlphaAccumulator);
    // The null object sets the constants of the frame alone; drawObject sets them again with each
    // object's values, whatever this switch says.
    if (m_FrameShaderConstantsSwitch)
        SetFrameShaderConstants(camera, nullptr);

    RendererBatch batch(renderer);
    // Sets one object's constants and then draws it: batched graphics join the renderer batch of
    // the surrounding RunBatch, the others are culled and drawn singly. The flag must be the one
    // RunBatch passed in, or the flush would not match the opening.
    auto drawObject = [&](GraphicObject* graphic, bool& first) {
        ShaderConstantObject constants;
        constants.kind = graphic->GetKind();
        const NiPoint3& p = graphic->GetPosition();
        constants.x = p.x;
        constants.y = p.y;
        constants.z = p.z;
        constants.halfHeight = graphic->GetDimension().z;
        constants.textureWeight = graphic->m_TextureWeight;
        constants.cameraDistance = graphic->m_CameraDistance;
        constants.cullDistance = graphic->GetCullDistance();
        SetFrameShaderConstants(camera, &constants);
        if (graphic->m_Batch)
            graphic->SubmitToBatch(batch, first);
        else
            graphic->Cull(camera);
    };

    // 14: the buckets from trees down, opaque objects last to first.
    for (int32_t b = RenderBuckets::TREE_BUCKET; b >= 0; --b)
    {
        if (b == RenderBuckets::TREE_BUCKET)
        {
            const bool wind = GraphicObject::ShaderDrivenTrees();
            // The matrices are the same for all trees, so they are set once before the passes. 256
            // bytes are read from the pointer.
            if (wind)
                NiD3DShaderFactory::UpdateGlobalShaderConstant("g_amWindMatrices", 256,
                                                               siblings.GetWindMatrices());
            // The pass is the outer loop, so one part of all trees is drawn before the next part
            // begins.
            for (int32_t pass = 0; pass < 3; ++pass)
                for (DrawBatch* drawBatch : lists.buckets[size_t(b)])
                {
                    // Trees moved by the shader, and pass 2 of all trees, go through culling one
                    // by one; passes 0 and 1 of the others can be batched.
                    if (wind || pass == 2)
                    {
                        // Counts down with an unsigned index: size 3 visits 2, 1, 0, and size 0
                        // visits nothing.
                        for (size_t i = drawBatch->GetSize(); i-- > 0;)
                            drawBatch->GetAt(i)->object->CullTreeGeometry(pass, *camera, false);
                        continue;
                    }
                    RunBatch(renderer, [&](bool& first) {
                        for (size_t i = drawBatch->GetSize(); i-- > 0;)
                        {
                            GraphicObject* tree = drawBatch->GetAt(i)->object;
                            // The level has to be chosen first, since the next call submits the
                            // geometry for the same pass.
                            tree->SelectTreeLevel(pass, false);
                            tree->SubmitTreeGeometryToBatch(pass, batch, first);
                        }
                    });
                }
            continue;
        }
        for (DrawBatch* drawBatch : lists.buckets[size_t(b)])
            RunBatch(renderer, [&](bool& first) {
                for (size_t i = drawBatch->GetSize(); i-- > 0;)
                {
                    GraphicObject* graphic = drawBatch->GetAt(i)->object;
                    // Objects of the late mode stay in their batches and are picked up by the loop
                    // after the transparent geometry.
                    if (graphic->m_RenderMode != kAfterTransparentMode)
                        drawObject(graphic, first);
                }
            });
    }

    // 15: debug displays.
    if (m_DebugSwitch)
    {
        for (int32_t b = RenderBuckets::TREE_BUCKET; b >= 0; --b)
            for (DrawBatch* drawBatch : lists.buckets[size_t(b)])
                for (size_t i = drawBatch->GetSize(); i-- > 0;)
                    drawBatch->GetAt(i)->object->CullDebugDisplays(*camera);
        if (m_DebugRoot)
            m_DebugRoot->Cull(*camera);
    }

    // 16, 17: the transparent geometry, then the objects drawn after it, first to last.
    m_AlphaAccumulator->FinishAccumulating();
    // Taken out again so that what follows is drawn at once; the accumulator has finished and
    // would not draw it.
    renderer.SetSorter(nullptr);
    for (int32_t b = RenderBuckets::TREE_BUCKET; b >= 0; --b)
        for (DrawBatch* drawBatch : lists.buckets[size_t(b)])
            RunBatch(renderer, [&](bool& first) {
                for (size_t i = 0; i < drawBatch->GetSize(); ++i)
                {
                    GraphicObject* graphic = drawBatch->GetAt(i)->object;
                    if (graphic->m_RenderMode == kAfterTransparentMode)
                        drawObject(graphic, first);
                }
            });

    // 18 to 20: focus, bubbles without fog, the plant and object billboards.
    siblings.DrawFocus(camera, 2);
    // Fog is a state shared by all draws, so it is switched off around the bubbles and not per
    // object.
    siblings.SetFog(false);
    siblings.DrawDeepSeaBubbles(camera);
    siblings.SetFog(true);
    if (billboards)
        billboards->Render(camera, 1);

    // 21: water and the late pass, in the order the camera's side of the surface asks for.
    auto latePass = [&]() {
        // Uses the same lateTrees value as the early step, so the trees are drawn in one of the
        // two places and not in both.
        if (lateTrees && !m_DebugSwitch)
            siblings.DrawTrees(camera);
        if (billboards && !preview)
            billboards->Render(camera, 0);
    };
    // From above, the surface is drawn first and trees and sprites go over it. From below, the
    // surface comes last, over what the late pass has drawn.
    if (!underwater)
    {
        if (m_WaterSwitch)
            siblings.DrawWater(camera);
        latePass();
    }
    else
    {
        latePass();
        siblings.DrawWater(camera);
    }

    // 22 to 25.
    if (m_FogSwitch)
        siblings.SetFog(false);
    // These graphics were kept out of the draw list, so this is where they are drawn: singly,
    // without fog and over the water.
    m_Objects->ForEach([camera](uint32_t, GraphicObject* graphic) {
        if (graphic && graphic->m_Visible && graphic->m_DrawLast)
            graphic->Cull(camera);
    });
    siblings.DrawWaterFinal(camera);
    if (!preview)
        siblings.DrawWeatherParticles(camera);
}

void GraphicSystemImpl::AddDebugArrow(NiNode* parent, const NiPoint3& position, float heading,
                                      const NiColor& color)
{
    // Without a parent nothing is allocated, so nothing can leak.
    if (!parent)
        return;
    // Each row holds a start point and an end point. The shaft runs 150 along +x at height 4, two
    // strokes lead from its tip back to x = 105 to form the head, and an upright and a crossbar,
    // both 45 long and centred at height 4, mark the tail.
    static const float kSegments[5][6] = {
        {0.0f, 0.0f, 4.0f, 150.0f, 0.0f, 4.0f},    {150.0f, 0.0f, 4.0f, 105.0f, 30.0f, 4.0f},
        {150.0f, 0.0f, 4.0f, 105.0f, -30.0f, 4.0f}, {0.0f, 0.0f, -18.5f, 0.0f, 0.0f, 26.5f},
        {0.0f, -22.5f, 4.0f, 0.0f, 22.5f, 4.0f}};
    // Vertex pairs, one per segment; the lines take the arrays.
    auto* points = new NiPoint3[10];
    // Both arrays must come from new[] and must not be deleted here, because the lines take them
    // over.
    auto* colors = new NiColorA[10];
    for (size_t i = 0; i < 5; ++i)
        for (size_t end = 0; end < 2; ++end)
        {
            // Skips three floats for the second end: segment 1, end 1 starts at column 3, reads
            // (105, 30, 4) and becomes point 3.
            const float* p = &kSegments[i][3 * end];
            points[2 * i + end] = NiPoint3{p[0], p[1], p[2]};
            colors[2 * i + end] = NiColorA{color.r, color.g, color.b, 0.0f};
        }
    // The smart pointer holds the node until the parent takes its own reference at the end.
    NiPointer<NiNode> node = new NiNode;
    // The count of 10 is two vertices for each of the five segments and must match both arrays.
    node->AttachChild(new NiLines(10, points, colors, nullptr, 0, 0, nullptr));
    node->SetTranslate(position);
    Matrix33 turn;
    // The heading turns the arrow about the z axis through its tail, which lies at the node's
    // origin and so at the given position; heading 0 points along +x.
    turn.MakeZRotation(heading);
    node->SetRotate(turn);
    parent->AttachChild(node);
}
