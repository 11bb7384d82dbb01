/*
 * Keeps a list of light shafts and advances, draws and replaces them in one pass per Render call.
 * Each shaft stores its spawn point, speed and birth time, and its place, width and opacity are
 * worked out from its age, so no error builds up from frame to frame. Spawning comes last, so a
 * new shaft is first drawn by the following call. Random choices go through m_Random, whose
 * sequence Clear restarts.
 */
#include "game/environment/DeepSeaVolumesImpl.h"

#include "engine/main/NiCamera.h"
#include "game/data/ConfigObject.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/GraphicsQueries.h"
#include "game/world/World.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(DEEP_SEA_VOLUMES, DeepSeaVolumesImpl)

float DeepSeaVolumesImpl::Uniform(float a, float b)
{
    return a + float(m_Random.Next()) * (b - a) / 32767.0f;
}


bool DeepSeaVolumesImpl::Initialize()
{
    Clear();
    return LoadSettings();
}

void DeepSeaVolumesImpl::SetEnabled(bool on)
{
    if (on == m_Enabled)
        return;
    m_Enabled = on;
    // Only the list is emptied here; unlike Clear, this leaves the generator and the sprite as
    // they are.
    if (!on)
        m_Volumes.clear();
}

bool DeepSeaVolumesImpl::LoadSettings()
{
    ConfigObject config("deepseavolumes", ".");
    bool ok = false;
    // A member is overwritten only after a successful read, and the short-circuit tests below stop
    // at the first failure, so that key and the later ones keep their earlier values.
    const auto real = [&](const char* key, float fallback, float& value) {
        const float read = config.GetValue<float>(key, ok, fallback);
        if (ok)
            value = read;
        return ok;
    };
    if (!real("alphafactor", 0.1f, m_AlphaFactor) ||
        !real("fadeinoutfactor", 0.5f, m_FadeFactor) ||
        !real("hidedistance", 15000.0f, m_HideDistance))
        return false;
    const bool enabled = config.GetValue<bool>("isenabled", ok, false);
    if (!ok)
        return false;
    m_Enabled = enabled;
    const int32_t maximum = config.GetValue<int32_t>("maxnumvolumes", ok, 10);
    if (!ok)
        return false;
    m_MaxVolumes = maximum;
    return real("maxvolumegrowfactor", 2.0f, m_MaxGrowFactor) &&
           real("maxvolumelifetime", 100.0f, m_MaxLifetime) &&
           real("maxvolumevelocity", 2.0f, m_MaxVelocity) &&
           real("maxvolumewidth", 100.0f, m_MaxWidth) &&
           real("minvolumelifetime", 10.0f, m_MinLifetime) &&
           real("minvolumespawndepth", 1.0f, m_MinSpawnDepth) &&
           real("minvolumewidth", 10.0f, m_MinWidth) && real("variation", 5.0f, m_Variation);
}

float DeepSeaVolumesImpl::DistanceWeight(float distance, float hideDistance)
{
    // With a hide distance of 15000 the weight is 1 up to 12000, 0.5 at 13500 and 0 from 15000 on.
    if (distance <= hideDistance * (1.0f - 0.2f))
        return 1.0f;
    if (!(hideDistance > 0.0f))
        return 0.0f;
    return std::max(0.0f, (hideDistance - distance) / (hideDistance * 0.2f));
}

// Here a is the elapsed share of the life, from 0 to 1. With a fade factor of 0.2, both 0.1 and
// 0.6 give 0.5: a quick rise, then a slow fall.
float DeepSeaVolumesImpl::AgeFade(float a, float fadeFactor)
{
    // A fade factor of 0 or 1 leaves one side without a slope: that side is skipped.
    if (a <= fadeFactor)
        return fadeFactor > 0.0f ? a / fadeFactor : 1.0f;
    return fadeFactor < 1.0f ? 1.0f - (a - fadeFactor) / (1.0f - fadeFactor) : 0.0f;
}

void DeepSeaVolumesImpl::Render(NiCamera* camera, float time, CBillboardSystem* billboards)
{
    if (!m_Enabled || !camera || !billboards)
        return;
    // The value 0 stands for no sprite, so a failed lookup is tried again at the next call.
    if (m_Sprite == 0)
        m_Sprite = billboards->AddSprite("lightray", "environment");
    if (m_Sprite == 0)
        return;
    // While the time stands still the shafts are still drawn, but keep their place and width.
    const bool moving = !m_FirstRender && time != m_LastTime;
    m_FirstRender = false;
    m_LastTime = time;

    const NiPoint3 eye = camera->GetWorldLocation();
    for (auto it = m_Volumes.begin(); it != m_Volumes.end();)
    {
        Volume& volume = *it;
        const float age = time - volume.birthTime;
        if (age >= volume.lifetime)
        {
            it = m_Volumes.erase(it);
            continue;
        }
        // The iterator moves on before the distance check, so that the continue below cannot loop
        // forever on a hidden shaft. The reference stays valid, as list elements do not move.
        ++it;
        const float weight = DistanceWeight((volume.position - eye).Length(), m_HideDistance);
        // A hidden shaft is neither moved nor drawn, and its distance is measured from its last
        // place. Its age runs on, so it still expires.
        if (weight <= 0.0f)
            continue;
        const float alpha =
            AgeFade(volume.lifetime > 0.0f ? age / volume.lifetime : 1.0f, m_FadeFactor) *
            m_AlphaFactor * weight;
        if (moving)
        {
            // The volume drifts from where it was spawned at its own speed, whatever the frame
            // rate, and the width follows the age directly.
            volume.position = volume.origin + volume.velocity * age;
            // A base width of 20 with a grow factor of 1.5 gives 60 at age 2.
            volume.width = volume.baseWidth * volume.growFactor * age;
        }
        billboards->DrawSprite(m_Sprite, volume.position, volume.width, volume.height, eye, 1.0f,
                               1.0f, 1.0f, alpha, true);
    }
    Spawn(time);
}

void DeepSeaVolumesImpl::Spawn(float time)
{
    // A tenth of the maximum, rounded, is tried per call: 10 gives one attempt, 25 gives three and
    // 4 gives none.
    const int32_t attempts = static_cast<int32_t>(float(m_MaxVolumes) * 0.1f + 0.5f);
    const World& world = WORLD();
    const int32_t side = world.GetNumCellsPerSide();
    // The grid step divides by side - 1, so at least two cells per side are needed.
    if (side < 2)
        return;
    const float step = world.GetWorldSize() / float(side - 1);
    for (int32_t attempt = 0; attempt < attempts; ++attempt)
    {
        if (int32_t(m_Volumes.size()) >= m_MaxVolumes)
            return;
        float depth = 0.0f;
        // Passing the shafts' own generator keeps this choice out of the game's random sequence.
        const int32_t cell = WORLD().GetRandomWaterCell(depth, [this] { return m_Random.Next(); });
        if (!(depth > m_MinSpawnDepth) || !IsValidCell(cell))
            continue;
        Volume volume;
        // Each draw moves the shared generator on, so adding, dropping or reordering draws changes
        // all later shafts of a replay.
        volume.baseWidth = Uniform(m_MinWidth, m_MaxWidth);
        volume.width = volume.baseWidth;
        volume.height = depth - depth * 0.2f;
        // Cells are numbered row by row: with 5 cells per side and a step of 100, cell 7 lies at x
        // 200 and y 100 before the variation.
        const float x = float(cell % side) * step + Uniform(-m_Variation, m_Variation);
        const float y = float(cell / side) * step + Uniform(-m_Variation, m_Variation);
        float z = 0.0f;
        // The height is taken at the shifted point, not at the cell, so that the shaft stands on
        // the ground where it is drawn.
        world.GetHeightAt(x, y, z);
        volume.position = NiPoint3(x, y, z);
        volume.origin = volume.position;
        volume.birthTime = time;
        volume.spawnTime = time;
        volume.lifetime = Uniform(m_MinLifetime, m_MaxLifetime);
        volume.velocity =
            NiPoint3(Uniform(-m_MaxVelocity, m_MaxVelocity), Uniform(-m_MaxVelocity, m_MaxVelocity),
                     0.0f);
        volume.growFactor = Uniform(1.0f, m_MaxGrowFactor);
        m_Volumes.push_back(volume);
    }
}
