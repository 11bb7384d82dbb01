/*
 * Keeps the tree wind going and holds the grass object. Initialize chooses the wind mode, loads
 * the wind file, stores the grass switches and ends in Restart, which builds the grass and marks
 * the system initialised. From then on Update advances the wind, copies its matrices and leaf
 * angles into the members and passes them to the listed trees. The grass calls go to the current
 * grass object, and a change of switch or blend method replaces that object instead of altering
 * it.
 */
#include "game/environment/PlantSystemImpl.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiRenderer.h"
#include "game/environment/CGrass.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "platform/speedtree/CSpeedTreeRT.h"

#include <algorithm>
#include <cctype>

TAMBER_DEFINE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)

PlantSystemImpl::PlantSystemImpl() = default;

// At process exit the other systems may be gone: the grass is dropped without giving its atlas
// back (the table goes with the process).
PlantSystemImpl::~PlantSystemImpl()
{
    m_pGrass.reset();
    m_kTrees.clear();
}

void PlantSystemImpl::DestroyGrass()
{
    // Release must come before the reset: it gives back the atlas, which destroying the object
    // alone does not do.
    if (m_pGrass)
        m_pGrass->Release();
    m_pGrass.reset();
}

bool PlantSystemImpl::Initialize(const std::string& windUsage, bool alphaBlend, bool grass,
                                 bool grassAnimation)
{
    if (m_bInitialized || !NiRenderer::GetRenderer())
        return false;
    std::string usage = windUsage;
    std::transform(usage.begin(), usage.end(), usage.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The lowercase copy makes "HW" and "hw" equal. A word that is neither "hw" nor "none" selects
    // software wind.
    const ETreeWindMode mode = usage == "hw"     ? TreeWindHardware
                               : usage == "none" ? TreeWindNone
                                                 : TreeWindSoftware;
    CSpeedTreeRT::SetNumWindMatrices(4);
    CSpeedTreeRT::SetTextureFlip(true);
    CSpeedTreeRT::SetDropToBillboard(true);
    g_TreeWindMode = mode;
    m_kWindDirection[0] = m_kWindDirection[1] = m_kWindDirection[2] = 1.0f;
    // On failure here the library settings and g_TreeWindMode are already changed, but
    // m_bInitialized is still false, so Initialize can be called again.
    if (!m_Wind.LoadFromFile(kWindFile))
        return false;
    // The trees and their shaders know four wind matrices, whatever the file says.
    SpeedWindParams params = m_Wind.GetParams();
    params.NumMatrices = 4;
    m_Wind.SetParams(params);
    m_bGrassAlphaBlend = alphaBlend;
    m_bGrass = grass;
    m_bGrassAnimation = grassAnimation;
    // The three switches have to be stored before this call, because CreateGrass reads them.
    return Restart();
}

std::unique_ptr<CGrass> PlantSystemImpl::CreateGrass()
{
    std::unique_ptr<CGrass> grass =
        m_GrassFactory ? m_GrassFactory(m_bGrassAlphaBlend) : MakeGameGrass(m_bGrassAlphaBlend);
    if (!grass)
        return nullptr;
    // A grass that cannot build (no settings, no atlas) draws nothing; the game goes on.
    grass->Build();
    // The switch is applied to each new object, so a re-created grass keeps the current animation
    // setting.
    grass->SetAnimated(m_bGrassAnimation);
    return grass;
}

bool PlantSystemImpl::Restart()
{
    // The old grass goes before the new one is made, and the flag stays false until the end: if
    // creation fails, the system is left uninitialised and without grass.
    DestroyGrass();
    m_bInitialized = false;
    m_Wind.Reset();
    if (m_bGrass)
    {
        m_pGrass = CreateGrass();
        if (!m_pGrass)
            return false;
    }
    m_bInitialized = true;
    return true;
}

void PlantSystemImpl::ReleaseGrass()
{
    // The trees, the wind and the grass switches stay as they are, so a later Restart can build
    // the grass again from them.
    DestroyGrass();
    m_bInitialized = false;
}

void PlantSystemImpl::Update(float time)
{
    m_Time = time;
    CSpeedTreeRT::SetTime(time);
    m_Wind.Advance(time, m_fWindStrength, m_kWindDirection[0], m_kWindDirection[1],
                   m_kWindDirection[2]);
    // m_WindMatrices has room for four matrices of 16 floats; matrix 3 fills elements 48 to 63. If
    // the wind has fewer, the remaining ones keep their earlier values.
    const int32_t matrices = std::min(m_Wind.GetNumMatrices(), 4);
    for (int32_t k = 0; k < matrices; ++k)
        std::copy(m_Wind.GetMatrix(k), m_Wind.GetMatrix(k) + 16, m_WindMatrices + k * 16);
    if (g_TreeWindMode == TreeWindSoftware)
        m_Wind.ApplyWindMatrices();
    else if (g_TreeWindMode == TreeWindHardware)
        for (int32_t k = 0; k < matrices; ++k)
            CSpeedTreeWrapper::SetWindMatrix(static_cast<uint32_t>(k), m_Wind.GetMatrix(k));
    // Table 0 holds the rocking angles and table 1 the rustling angles, both of this length. They
    // are refreshed before the loop, which hands pointers into these vectors to the trees.
    const auto angles = static_cast<size_t>(m_Wind.GetNumLeafAngles());
    m_RockAngles.assign(m_Wind.GetLeafAngleTable(0), m_Wind.GetLeafAngleTable(0) + angles);
    m_RustleAngles.assign(m_Wind.GetLeafAngleTable(1), m_Wind.GetLeafAngleTable(1) + angles);

    // The trees report their changed geometry data into one collection, which is flagged after the
    // last tree has been updated.
    CSpeedTreeWrapper::GeometrySet changed;
    for (CSpeedTreeWrapper* tree : m_kTrees)
    {
        if (CSpeedTreeRT* speedTree = tree->GetSpeedTree())
            speedTree->SetWindStrengthAndLeafAngles(m_fWindStrength, m_RockAngles.data(),
                                                    m_RustleAngles.data(),
                                                    static_cast<uint32_t>(angles));
        tree->Update(&changed);
    }
    for (NiGeometryData* data : changed)
        data->FlagAsChanged(0x21);
}

void PlantSystemImpl::SetCamera(NiCamera* camera)
{
    if (!camera)
        return;
    const NiPoint3& location = camera->GetWorldLocation();
    const NiPoint3& direction = camera->GetWorldDirection();
    const float position[3] = {location.x, location.y, location.z};
    const float negated[3] = {-direction.x, -direction.y, -direction.z};
    CSpeedTreeRT::SetCamera(position, negated);
}

bool PlantSystemImpl::AddTree(CSpeedTreeWrapper* tree)
{
    if (!tree)
        return false;
    // The list is not checked for duplicates: a tree added twice is updated twice per Update. A
    // tree must be removed before it is destroyed, since Update dereferences the stored pointers.
    m_kTrees.push_front(tree);
    return true;
}

bool PlantSystemImpl::RemoveTree(CSpeedTreeWrapper* tree)
{
    if (!tree)
        return false;
    // Drops every entry equal to the pointer, so one call also undoes a double AddTree.
    m_kTrees.remove(tree);
    return true;
}

bool PlantSystemImpl::HasTree(const CSpeedTreeWrapper* tree) const
{
    return std::find(m_kTrees.begin(), m_kTrees.end(), tree) != m_kTrees.end();
}

void PlantSystemImpl::SetGrassEnabled(bool on)
{
    if (on == m_bGrass)
        return;
    m_bGrass = on;
    // Before initialisation only the switch is stored; Restart creates the grass from it.
    if (!m_bInitialized)
        return;
    DestroyGrass();
    if (on)
        m_pGrass = CreateGrass();
}

void PlantSystemImpl::SetGrassAlphaBlend(bool blend)
{
    if (blend == m_bGrassAlphaBlend)
        return;
    m_bGrassAlphaBlend = blend;
    if (!m_bInitialized)
        return;
    // Re-created in the new method; grass that was off stays off.
    const bool wanted = m_bGrass;
    // Going through off is necessary: SetGrassEnabled(true) alone would find the switch unchanged
    // and return, leaving the old grass in place.
    SetGrassEnabled(false);
    if (wanted)
        SetGrassEnabled(true);
}

void PlantSystemImpl::SetGrassAnimation(bool on)
{
    m_bGrassAnimation = on;
    if (m_pGrass)
        m_pGrass->SetAnimated(on);
}

void PlantSystemImpl::UpdateGrass(NiCamera* camera)
{
    if (m_pGrass)
        m_pGrass->Update(camera);
}

void PlantSystemImpl::RenderGrass(NiCamera* camera)
{
    if (m_pGrass)
        m_pGrass->Render(camera);
}

bool PlantSystemImpl::OnCellsChanged(int32_t kind, const std::set<int32_t>& cells)
{
    return m_pGrass ? m_pGrass->OnCellsChanged(kind, cells) : false;
}

void PlantSystemImpl::SetGrassFactory(GrassFactory factory)
{
    // Takes effect at the next CreateGrass; a grass that already exists is kept.
    m_GrassFactory = std::move(factory);
}
