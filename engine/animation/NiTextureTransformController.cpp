/*
 * Animates one component of a texture map's transform: a translation or scale along U or V, or the
 * rotation. Update takes a float from the inherited UpdateValue, finds the map on the target
 * property and writes the component chosen by m_eOperation. The map is remembered as an index and
 * a flag for shader maps, not as a pointer, so it is looked up at each use and can be cloned and
 * saved as plain numbers. The same three values form the controller ID, which is built on demand
 * and cleared by the setters.
 */
#include "engine/animation/NiTextureTransformController.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstdio>

NiImplementRTTI(NiTextureTransformController, NiFloatInterpController);
NiImplementCreateObject(NiTextureTransformController)

    namespace
{
    using TexCoord = NiTexturingProperty::TexCoord;

    // Indexed by the operation in GetControllerID, so the order must follow the Operation values.
    const char* const kOperationNames[5] = {"TT_TRANSLATE_U", "TT_TRANSLATE_V", "TT_ROTATE",
                                            "TT_SCALE_U", "TT_SCALE_V"};
} // namespace

NiTextureTransformController::NiTextureTransformController() = default;

NiTextureTransformController::NiTextureTransformController(NiTexturingProperty* pkTarget,
                                                           NiTexturingProperty::Map* pkMap,
                                                           Operation eOperation)
    : m_eOperation(eOperation)
{
    // The result is dropped: a map not found on the property leaves index and flag at their
    // initial values. With a null map the target is not set either.
    SetAffectedMap(pkMap, pkTarget);
}

NiTextureTransformController::~NiTextureTransformController() = default;

void NiTextureTransformController::SetOperation(Operation eOperation)
{
    m_eOperation = eOperation;
    // The cached ID contains the operation's name and must be rebuilt.
    m_kControllerID.clear();
}

bool NiTextureTransformController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiTexturingProperty, pkTarget);
}

void NiTextureTransformController::SetTarget(NiObjectNET* pkTarget)
{
    NiFloatInterpController::SetTarget(pkTarget);
    // Index and flag are kept, so the controller now refers to the same slot of the new target.
    m_kControllerID.clear();
}

bool NiTextureTransformController::SetAffectedMap(NiTexturingProperty::Map* pkMap,
                                                  NiTexturingProperty* pkProperty)
{
    // Null counts as success and leaves index, flag and target as they were.
    if (!pkMap)
    {
        m_kControllerID.clear();
        return true;
    }
    // The given property is used only when there is no target yet; an existing target is kept, and
    // the search below runs on it.
    if (pkProperty && !GetTarget())
        SetTarget(pkProperty);
    const NiTexturingProperty* pkTarget = NiDynamicCast(NiTexturingProperty, GetTarget());
    if (!pkTarget)
        return false;
    // Ordinary maps are searched before shader maps, so a map present in both lists is recorded as
    // an ordinary one.
    for (uint32_t i = 0; i < pkTarget->GetMapArraySize(); ++i)
    {
        if (pkTarget->GetMap(i) == pkMap)
        {
            m_bShaderMap = false;
            m_uiMapIndex = i;
            m_kControllerID.clear();
            return true;
        }
    }
    for (uint32_t i = 0; i < pkTarget->GetShaderMapCount(); ++i)
    {
        if (pkTarget->GetShaderMap(i) == pkMap)
        {
            m_bShaderMap = true;
            m_uiMapIndex = i;
            m_kControllerID.clear();
            return true;
        }
    }
    // Index, flag and cached ID are unchanged here, but a target set above remains.
    return false;
}

NiTexturingProperty::Map* NiTextureTransformController::GetAffectedMap() const
{
    const NiTexturingProperty* pkTarget = NiDynamicCast(NiTexturingProperty, GetTarget());
    if (!pkTarget)
        return nullptr;
    // The index may come from a file or from a former target, so it is checked against the shader
    // maps present now.
    if (m_bShaderMap)
        return m_uiMapIndex < pkTarget->GetShaderMapCount() ? pkTarget->GetShaderMap(m_uiMapIndex)
                                                            : nullptr;
    return pkTarget->GetMap(m_uiMapIndex);
}

void NiTextureTransformController::GetTargetFloatValue(float& rfValue)
{
    // Zero remains the answer when the map or its transform is missing or the operation is none of
    // the five.
    rfValue = 0.0f;
    const NiTexturingProperty::Map* pkMap = GetAffectedMap();
    const NiTexturingProperty::TextureTransform* pkTransform =
        pkMap ? pkMap->GetTextureTransform() : nullptr;
    if (!pkTransform)
        return;
    switch (m_eOperation)
    {
    case TT_TRANSLATE_U:
        rfValue = pkTransform->GetTranslate().u;
        break;
    case TT_TRANSLATE_V:
        rfValue = pkTransform->GetTranslate().v;
        break;
    case TT_ROTATE:
        rfValue = pkTransform->GetRotate();
        break;
    case TT_SCALE_U:
        rfValue = pkTransform->GetScale().u;
        break;
    case TT_SCALE_V:
        rfValue = pkTransform->GetScale().v;
        break;
    default:
        break;
    }
}

const char* NiTextureTransformController::GetControllerID()
{
    // A larger value, which a file can supply, would index past kOperationNames.
    if (m_eOperation > TT_SCALE_V)
        return nullptr;
    if (m_kControllerID.empty())
    {
        // The longest text takes 29 bytes with its terminator: flag and dash 2, number 11, dash 1,
        // name 14. Shader map 2 with rotation gives "1-2-TT_ROTATE".
        char acID[50];
        std::snprintf(acID, sizeof(acID), "%d-%d-%s", m_bShaderMap ? 1 : 0,
                      static_cast<int>(m_uiMapIndex), kOperationNames[m_eOperation]);
        m_kControllerID = acID;
    }
    // The pointer belongs to m_kControllerID, so callers must not keep it past a change of target,
    // map or operation.
    return m_kControllerID.c_str();
}

void NiTextureTransformController::Update(float fTime)
{
    float fValue = 0.0f;
    // Without a value for this time the transform stays as it is.
    if (!UpdateValue(fTime, fValue))
        return;
    NiTexturingProperty::Map* pkMap = GetAffectedMap();
    if (!pkMap)
        return;
    NiTexturingProperty::TextureTransform* pkTransform = pkMap->GetTextureTransform();
    if (!pkTransform)
    {
        // A map gets its transform on the first update that has a value. Zero translation and
        // rotation and a scale of 1 keep the components this controller does not drive neutral.
        pkTransform = new NiTexturingProperty::TextureTransform(
            TexCoord{0.0f, 0.0f}, 0.0f, TexCoord{1.0f, 1.0f}, TexCoord{0.5f, 0.5f}, 0);
        pkMap->SetTextureTransform(pkTransform);
    }
    // The setters take U and V as a pair, so the present pair is copied and one component
    // replaced. With translation (0.2, 0.7) and a U value of 0.5 the result is (0.5, 0.7), which
    // preserves a V driven by another controller.
    TexCoord kTranslate = pkTransform->GetTranslate();
    TexCoord kScale = pkTransform->GetScale();
    switch (m_eOperation)
    {
    case TT_TRANSLATE_U:
        kTranslate.u = fValue;
        break;
    case TT_TRANSLATE_V:
        kTranslate.v = fValue;
        break;
    case TT_SCALE_U:
        kScale.u = fValue;
        break;
    case TT_SCALE_V:
        kScale.v = fValue;
        break;
    case TT_ROTATE:
        // Rotation is a single number and needs no pair, so it is written directly, and only when
        // it differs.
        if (pkTransform->GetRotate() != fValue)
            pkTransform->SetRotate(fValue);
        return;
    default:
        return;
    }
    // Only the pair that changed is written back; a translation leaves the scale equal, so the
    // second test skips it.
    if (!(kTranslate == pkTransform->GetTranslate()))
        pkTransform->SetTranslate(kTranslate);
    if (!(kScale == pkTransform->GetScale()))
        pkTransform->SetScale(kScale);
}

NiObject* NiTextureTransformController::CreateClone(CloningProcess& kCloning)
{
    NiTextureTransformController* pkClone = new NiTextureTransformController;
    CopyMembers(pkClone, kCloning);
    // The inherited CopyMembers does not know these three members. The ID is left out, as the
    // clone builds its own when asked.
    pkClone->m_bShaderMap = m_bShaderMap;
    pkClone->m_uiMapIndex = m_uiMapIndex;
    pkClone->m_eOperation = m_eOperation;
    return pkClone;
}

void NiTextureTransformController::LoadBinary(NifStream& kStream)
{
    NiFloatInterpController::LoadBinary(kStream);
    uint8_t ucShaderMap = 0;
    kStream.ReadValue(ucShaderMap);
    m_bShaderMap = ucShaderMap != 0;
    kStream.ReadValue(m_uiMapIndex);
    uint32_t uiOperation = 0;
    kStream.ReadValue(uiOperation);
    // The number is kept as read. One outside the five reaches the default branches of the
    // switches and gets a null ID.
    m_eOperation = static_cast<Operation>(uiOperation);
    // Must come after the fields above, because the stream is read strictly in order.
    LoadLegacyData(kStream);
}

void NiTextureTransformController::LinkObject(NifStream& kStream)
{
    NiFloatInterpController::LinkObject(kStream);
    LinkLegacyData(kStream);
}

bool NiTextureTransformController::RegisterStreamables(NifStream& kStream)
{
    return NiFloatInterpController::RegisterStreamables(kStream);
}

void NiTextureTransformController::SaveBinary(NifStream& kStream)
{
    NiFloatInterpController::SaveBinary(kStream);
    // Flag as one byte, then index and operation with 32 bits each, in the order LoadBinary reads
    // them.
    kStream.WriteValue(static_cast<uint8_t>(m_bShaderMap ? 1 : 0));
    kStream.WriteValue(m_uiMapIndex);
    kStream.WriteValue(static_cast<uint32_t>(m_eOperation));
}

bool NiTextureTransformController::IsEqual(NiObject* pkObject)
{
    if (!NiFloatInterpController::IsEqual(pkObject))
        return false;
    const NiTextureTransformController* pkOther =
        static_cast<NiTextureTransformController*>(pkObject);
    // The cached ID takes no part: it follows from these values and may simply not have been built
    // yet.
    return m_bShaderMap == pkOther->m_bShaderMap && m_uiMapIndex == pkOther->m_uiMapIndex &&
           m_eOperation == pkOther->m_eOperation;
}

void NiTextureTransformController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiFloatInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTextureTransformController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bShaderMap", m_bShaderMap));
    pkStrings->Add(FormatViewerUnsigned("m_uiMapIndex", m_uiMapIndex));
    pkStrings->Add(FormatViewerUnsigned("m_eOperation", static_cast<uint32_t>(m_eOperation)));
}
