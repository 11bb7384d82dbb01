/*
 * Makes engine lights from game objects and keeps them in step with the objects' variables.
 * Initialize builds the master object first, then one object per file of the light folder;
 * CreateLight chooses the kind of light once, and UpdateLight copies colours, placement and
 * falloff into it afterwards. The object id ties the two together: UpdateLights looks each id up
 * in the game-object manager and drops the lights whose object is gone. The master light stays
 * outside the map and is recognised by its name on creation and by id 0 on update.
 */
#include "game/graphics/LightSystemImpl.h"

#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSpotLight.h"
#include "game/ai/AISystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <vector>

TAMBER_DEFINE_SYSTEM(LIGHTSYSTEM, LightSystemImpl)

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kLightHeight = 100000.0f;
const char* const kLightFolder = "light";
const char* const kMasterName = "master";

// Wraps an angle into [0, 2pi) by whole turns; values that are not finite stay as they are
// (no number of turns brings them into range).
float WrapLightAngle(float angle)
{
    if (!std::isfinite(angle))
        return angle;
    // fmod keeps the sign of its input, so a negative angle needs one more turn: -pi/2 stays -pi/2
    // here and becomes 3pi/2 below.
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0f)
        angle += kTwoPi;
    // fmod of a value just below a whole turn can round up to 2pi once shifted.
    return angle >= kTwoPi ? 0.0f : angle;
}

// The presence of a variable decides, not its value. The order matters because an object may carry
// several of them: one with both SPOTANGLE and ATTENUATION has to be tested for SPOTANGLE first,
// or it would become a point light.
NiLight* MakeLight(const GameObject& object)
{
    if (object.HasFloatVariable(SPOTANGLE))
        return new NiSpotLight();
    if (object.HasVec3Variable(ATTENUATION))
        return new NiPointLight();
    if (object.HasVec3Variable(ROTATION))
        return new NiDirectionalLight();
    return new NiAmbientLight();
}
} // namespace

LightSystemImpl::LightSystemImpl() : NiTMap<uint32_t, NiLightPtr>(BUCKET_COUNT) {}

LightSystemImpl::~LightSystemImpl()
{
    Terminate();
}

bool LightSystemImpl::Initialize()
{
    // Starting from an empty system lets Initialize run again without lights of the previous run
    // staying in the map.
    Terminate();
    m_MasterAmbient = m_MasterDiffuse = m_MasterSpecular = NiColor{0.0f, 0.0f, 0.0f};
    m_MasterDimmer = 1.0f;

    m_MasterObject = std::make_shared<GameObject>(kMasterName, kLightFolder, true);
    // UpdateLight takes id 0 to mean the master light, while CreateLight goes by the name, so this
    // object needs both.
    m_MasterObject->SetId(0);
    CreateLight(m_MasterObject);
    AISYSTEM().AttachControllers(m_MasterObject);

    ObjectDefinitionStore& store = DATA();
    const uint32_t count = store.CountObjectFiles(kLightFolder);
    // The names are gathered before any object is created, so the walk by index is over when
    // CreateObject starts to run.
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(store.GetObjectFileName(i, kLightFolder));
    for (const std::string& name : names)
    {
        // The master object exists already; a second object of that name would replace
        // m_MasterLight in CreateLight.
        if (name.empty() || name == kMasterName)
            continue;
        std::shared_ptr<GameObject> object =
            GAMEOBJECTMANAGER().CreateObject(name, kLightFolder, true, 0);
        if (!object)
            continue;
        // The result is not needed: an object without LIGHT simply gets no light, but still gets
        // its controllers.
        CreateLight(object);
        AISYSTEM().AttachControllers(object);
    }
    // CreateLight only chooses the kind and switches the light on; the colours, placement and
    // falloff arrive with this first update.
    UpdateLights();
    return true;
}

void LightSystemImpl::Terminate()
{
    // The copied master colours, dimmer and direction keep their last values here; Initialize
    // resets the colours and the dimmer.
    m_MasterObject.reset();
    m_MasterLight = nullptr;
    RemoveAll();
}

bool LightSystemImpl::CreateLight(const std::shared_ptr<GameObject>& object)
{
    if (!object || !object->GetBoolVariable(LIGHT))
        return false;
    NiLightPtr light = MakeLight(*object);
    light->SetSwitch(true);

    // Written into the object's own variable, not into the light, so that UpdateLight carries the
    // height over with the rest.
    if (NiPoint3* translation = object->FindVec3Variable(TRANSLATION))
        translation->z = kLightHeight;
    if (NiPoint3* rotation = object->FindVec3Variable(ROTATION))
    {
        bool found = false;
        // The start angles are in degrees and ROTATION is in radians, laid out as (0, pitch,
        // direction). A STARTDIRECTION of -90 becomes -1.571 and is wrapped to 4.712.
        const float pitch = object->FindFloatVariable(STARTPITCH, found);
        const float direction = object->FindFloatVariable(STARTDIRECTION, found);
        *rotation = NiPoint3{0.0f, WrapLightAngle(pitch * kPi / 180.0f),
                             WrapLightAngle(direction * kPi / 180.0f)};
    }

    if (object->GetName() == kMasterName)
        m_MasterLight = light;
    else
        SetAt(object->GetId(), light);
    return true;
}

NiLight* LightSystemImpl::GetLight(uint32_t id) const
{
    // Starts null and stays so for an unknown id. The caller gets a plain pointer without a
    // reference of its own, so it should not be kept beyond the light's removal from the map.
    NiLightPtr light;
    GetAt(id, light);
    return light;
}

void LightSystemImpl::UpdateLight(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return;
    const bool master = object->GetId() == 0;
    NiLightPtr light = master ? m_MasterLight : NiLightPtr(GetLight(object->GetId()));
    if (!light)
        return;

    bool found = false;
    // The revision number goes up after each change, which is how a renderer can tell that its own
    // copy of the light is out of date.
    light->SetAmbientColor(object->FindColorVariable(AMBIENT, found));
    light->IncRevisionID();
    light->SetDiffuseColor(object->FindColorVariable(DIFFUSE, found));
    light->IncRevisionID();
    light->SetSpecularColor(object->FindColorVariable(SPECULAR, found));
    light->IncRevisionID();
    light->SetDimmer(object->FindFloatVariable(DIMMER, found));
    light->IncRevisionID();

    const uint32_t type = light->GetEffectType();
    if (type != NiDynamicEffect::AMBIENT_LIGHT)
    {
        light->SetTranslate(object->FindVec3Variable(TRANSLATION, found));
        const NiPoint3& angles = object->FindVec3Variable(ROTATION, found);
        Matrix33 rotation;
        // The angles go in as z, y, x, matching the ROTATION layout from CreateLight: direction
        // first, then pitch, then the x angle.
        rotation.FromEulerAnglesZYX(angles.z, angles.y, angles.x);
        light->SetRotate(rotation);
    }
    // A spot light is also a point light in the engine's class tree, so it takes its attenuation
    // here and its cone in the next block. The effect type has been checked before each downcast,
    // which is what makes the static casts valid.
    if (type == NiDynamicEffect::POINT_LIGHT || type == NiDynamicEffect::SPOT_LIGHT)
    {
        auto* point = static_cast<NiPointLight*>(static_cast<NiLight*>(light));
        const NiPoint3& attenuation = object->FindVec3Variable(ATTENUATION, found);
        point->SetConstantAttenuation(attenuation.x);
        point->SetLinearAttenuation(attenuation.y);
        point->SetQuadraticAttenuation(attenuation.z);
    }
    if (type == NiDynamicEffect::SPOT_LIGHT)
    {
        auto* spot = static_cast<NiSpotLight*>(static_cast<NiLight*>(light));
        spot->SetSpotAngle(object->FindFloatVariable(SPOTANGLE, found));
        spot->SetSpotExponent(object->FindFloatVariable(SPOTEXPONENT, found));
    }
    // The lights have no parent in the scene graph whose update would reach them, so their world
    // transform is brought up to date here.
    light->Update(0.0f, false);

    if (master)
    {
        m_MasterAmbient = light->GetAmbientColor();
        m_MasterDiffuse = light->GetDiffuseColor();
        m_MasterSpecular = light->GetSpecularColor();
        m_MasterDimmer = light->GetDimmer();
        m_MasterRotation = light->GetRotate();
        m_MasterPosition = light->GetTranslate();
        // The light's own forward axis is x. The result is scaled back to unit length to remove
        // rounding from the matrix; a zero vector is left alone to avoid dividing by zero.
        NiPoint3 direction = m_MasterRotation * NiPoint3{1.0f, 0.0f, 0.0f};
        const float length = direction.Length();
        if (length > 0.0f)
            direction = direction * (1.0f / length);
        m_MasterDirection = direction;
    }
}

void LightSystemImpl::UpdateLights()
{
    if (m_MasterObject)
        UpdateLight(m_MasterObject);
    // Collected first: removing while iterating would cut the walk.
    std::vector<uint32_t> ids;
    ids.reserve(GetCount());
    for (NiTMapIterator pos = GetFirstPos(); pos;)
    {
        uint32_t id = 0;
        NiLightPtr light;
        GetNext(pos, id, light);
        ids.push_back(id);
    }
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    for (uint32_t id : ids)
    {
        // A light leaves the map when its id is unknown and also when the manager hands back an
        // empty pointer.
        std::shared_ptr<GameObject> object;
        if (manager.GetObjectPtr(id, object) && object)
            UpdateLight(object);
        else
            RemoveAt(id);
    }
}

// Reaches the lights that exist at the time of the call. CreateLight enters no nodes, so a light
// made later, or one that replaces another under the same id, lights the node only after another
// call.
bool LightSystemImpl::AttachAffectedNode(NiNode* node)
{
    if (!node)
        return false;
    if (m_MasterLight)
        m_MasterLight->AttachAffectedNode(node);
    for (NiTMapIterator pos = GetFirstPos(); pos;)
    {
        uint32_t id = 0;
        NiLightPtr light;
        GetNext(pos, id, light);
        if (light)
            light->AttachAffectedNode(node);
    }
    return true;
}

void LightSystemImpl::DetachAffectedNode(NiNode* node)
{
    if (!node)
        return;
    if (m_MasterLight)
        m_MasterLight->DetachAffectedNode(node);
    for (NiTMapIterator pos = GetFirstPos(); pos;)
    {
        uint32_t id = 0;
        NiLightPtr light;
        GetNext(pos, id, light);
        if (light)
            light->DetachAffectedNode(node);
    }
}
