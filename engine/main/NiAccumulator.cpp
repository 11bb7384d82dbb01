/*
 * Keeps the camera pointer that doubles as the pass-in-progress flag: starting is refused until
 * finishing has cleared it.
 */
#include "engine/main/NiAccumulator.h"

NiImplementRTTI(NiAccumulator, NiObject);

NiAccumulator::NiAccumulator() = default;

NiAccumulator::~NiAccumulator() = default;

bool NiAccumulator::StartAccumulating(const NiCamera* pkCamera)
{
    if (m_pkCamera)
        return false;
    m_pkCamera = pkCamera;
    return true;
}

void NiAccumulator::FinishAccumulating()
{
    m_pkCamera = nullptr;
}
