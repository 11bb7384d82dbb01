/*
 * Prepares the libraries and builds key arrays for the animation tests. A key's size depends on
 * its content and interpolation type, so arrays are created, stepped through, filled and freed
 * through the lookup functions of AnimationKeys and not by plain indexing. Track owns such an
 * array, while the Make functions return a raw one that the caller must free or hand on.
 */
#include "AnimTestSupport.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NifStream.h"
#include "engine/main/SceneGraphClasses.h"

#include <cmath>

namespace animtest
{
// Runs before each test of a fixture, so repeated calls must be harmless; the check on the alpha
// property keeps the default properties from being created again.
void EnsureAnimationClasses()
{
    NiMainInitialize();
    RegisterSceneGraphClasses();
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
    AnimationLibrary::Init();
}

// The creator that is looked up gets called at once, so content and type must name a registered
// family.
Track::Track(uint32_t uiContent, uint32_t uiType, uint32_t uiCount)
    : m_uiContent(uiContent), m_uiType(uiType), m_uiCount(uiCount),
      m_ucStride(AnimationKeys::GetKeySize(uiContent, uiType)),
      m_pkKeys(AnimationKeys::GetCreateKeyArray(uiContent, uiType)(uiCount))
{
}

Track::~Track()
{
    AnimationKeys::DeleteKeys(m_uiContent, m_uiType, m_pkKeys);
}

// Call this after writing keys through At, since derived values such as TCB tangents depend on
// neighbouring keys. Families without a fill function are left as they are.
void Track::Fill()
{
    if (AnimationKeys::FillDerivedValuesFunction pfn =
            AnimationKeys::GetFillDerivedValues(m_uiContent, m_uiType))
        pfn(m_pkKeys, m_uiCount, m_ucStride);
}

// The caller must now free the array with the same content and type, and At or Fill must not be
// called on this track again.
AnimationKey* Track::Release()
{
    AnimationKey* pk = m_pkKeys;
    m_pkKeys = nullptr;
    return pk;
}

AnimationKey* MakeFloatKeys(uint32_t uiType, std::initializer_list<std::pair<float, float>> kKeys)
{
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::FLOATKEY, uiType)(static_cast<uint32_t>(kKeys.size()));
    const uint8_t ucStride = AnimationKeys::GetFloatKeySize(uiType);
    uint32_t i = 0;
    for (const auto& [fTime, fValue] : kKeys)
    {
        // Richer key types begin with the time and value of FloatKey, so this cast suits each of
        // them, but the step must be the real stride: 8 bytes for linear keys and 16 for Bezier.
        FloatKey* pk = static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, i++, ucStride));
        pk->m_fTime = fTime;
        pk->m_fValue = fValue;
    }
    // Filling waits until the whole array is written because a key's derived values can need the
    // next key. A caller that sets tangents afterwards has to fill again.
    if (auto pfn = AnimationKeys::GetFillDerivedValues(AnimationKeys::FLOATKEY, uiType))
        pfn(pkKeys, i, ucStride);
    return pkKeys;
}

AnimationKey* MakePositionKeys(uint32_t uiType, std::initializer_list<std::pair<float, NiPoint3>> kKeys)
{
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::POSKEY, uiType)(static_cast<uint32_t>(kKeys.size()));
    const uint8_t ucStride = AnimationKeys::GetPositionKeySize(uiType);
    uint32_t i = 0;
    for (const auto& [fTime, kValue] : kKeys)
    {
        PositionKey* pk = static_cast<PositionKey*>(AnimationKeys::GetKeyAt(pkKeys, i++, ucStride));
        pk->m_fTime = fTime;
        pk->m_kValue = kValue;
    }
    if (auto pfn = AnimationKeys::GetFillDerivedValues(AnimationKeys::POSKEY, uiType))
        pfn(pkKeys, i, ucStride);
    return pkKeys;
}

// A quaternion stores half the angle: 1.2 gives w = cos 0.6 and z = sin 0.6, about 0.825 and
// 0.565.
Quaternion RotationZ(float fAngle)
{
    return Quaternion(std::cos(0.5f * fAngle), 0.0f, 0.0f, std::sin(0.5f * fAngle));
}

AnimationKey* MakeRotationKeysZ(uint32_t uiType, std::initializer_list<std::pair<float, float>> kKeys)
{
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::ROTKEY, uiType)(static_cast<uint32_t>(kKeys.size()));
    const uint8_t ucStride = AnimationKeys::GetRotationKeySize(uiType);
    uint32_t i = 0;
    for (const auto& [fTime, fAngle] : kKeys)
    {
        RotationKey* pk = static_cast<RotationKey*>(AnimationKeys::GetKeyAt(pkKeys, i++, ucStride));
        pk->m_fTime = fTime;
        pk->m_kValue = RotationZ(fAngle);
    }
    // Filling can flip the sign of a stored quaternion to keep neighbours in one hemisphere, so
    // keep neighbouring angles within pi of each other if the turn is to go the way the angles
    // suggest.
    if (auto pfn = AnimationKeys::GetFillDerivedValues(AnimationKeys::ROTKEY, uiType))
        pfn(pkKeys, i, ucStride);
    return pkKeys;
}
} // namespace animtest
