/*
 * Answers questions about a tree from a shared, read-only description and stores the limits,
 * position and wind it is given for later reading.
 */
#include "game/environment/CSpeedTreeRT.h"

// A null description is replaced by a default one, so the getters can dereference it unchecked.
CSpeedTreeRT::CSpeedTreeRT(std::shared_ptr<const Description> description)
    : m_Description(description ? std::move(description) : std::make_shared<Description>())
{
}

CSpeedTreeRT::~CSpeedTreeRT() = default;

std::unique_ptr<CSpeedTreeRT> CSpeedTreeRT::MakeInstance() const
{
    // The copy shares the description only; its limits, position and wind start from their
    // defaults.
    auto instance = std::make_unique<CSpeedTreeRT>(m_Description);
    instance->m_Instance = true;
    return instance;
}

uint32_t CSpeedTreeRT::GetLeafLevelCount() const
{
    return static_cast<uint32_t>(m_Description->leafCounts.size());
}

uint32_t CSpeedTreeRT::GetLeafCount(uint32_t level) const
{
    return level < m_Description->leafCounts.size() ? m_Description->leafCounts[level] : 0;
}

void CSpeedTreeRT::SetLodLimits(float nearDistance, float farDistance)
{
    m_LodNear = nearDistance;
    m_LodFar = farDistance;
}

void CSpeedTreeRT::SetTreePosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_Position[i] = position[i];
}

void CSpeedTreeRT::SetWindStrengthAndLeafAngles(float strength, const float* rockAngles,
                                                const float* rustleAngles, uint32_t angleCount)
{
    m_WindStrength = strength;
    ++m_WindCalls;
    // A null table gives an empty range whatever the count, and so clears the stored angles.
    m_RockAngles.assign(rockAngles, rockAngles + (rockAngles ? angleCount : 0));
    m_RustleAngles.assign(rustleAngles, rustleAngles + (rustleAngles ? angleCount : 0));
}
