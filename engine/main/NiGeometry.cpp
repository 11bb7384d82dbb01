/*
 * Carries a drawable object from the update passes to the renderer. The downward passes store the
 * property and effect state, UpdateWorldBound derives the world bound, and OnVisible hands the
 * object to a sorter or draws it at once through RenderImmediate, which reads that stored state.
 * Model data is shared by reference, so a change to its arrays, bound or consistency shows in each
 * geometry that uses it. Streaming runs in stages: LoadBinary records link IDs, LinkObject turns
 * them into pointers, and PostLinkObject binds the shader.
 */
#include "engine/main/NiGeometry.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAccumulator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiCollisionObject.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/ShaderFactory.h"

NiImplementRTTI(NiGeometry, NiAVObject);

// The pointers start null and the plane mask at 0x3F, from its member initialiser.
NiGeometry::NiGeometry() = default;

NiGeometry::NiGeometry(NiGeometryData* pkData) : m_spModelData(pkData) {}

NiGeometry::~NiGeometry()
{
    // Comes first, while the shader and the other members are still held. The releases below then
    // run in the written order, not in reverse order of declaration.
    ShaderFactory::DetachShader(this);
    m_spModelData = nullptr;
    m_spShader = nullptr;
    m_spSkinInstance = nullptr;
    m_spEffectState = nullptr;
    m_spPropertyState = nullptr;
}

NiGeometryData* NiGeometry::GetModelData() const
{
    return m_spModelData;
}

void NiGeometry::SetModelData(NiGeometryData* pkData)
{
    if (!pkData)
        return;
    if (m_spCollisionObject)
    {
        m_spCollisionObject->OnModelDataChanged();
        m_spCollisionObject->UpdateWorldData();
    }
    m_spModelData = pkData;
}

NiSkinInstance* NiGeometry::GetSkinInstance() const
{
    return m_spSkinInstance;
}

void NiGeometry::SetSkinInstance(NiSkinInstance* pkSkin)
{
    m_spSkinInstance = pkSkin;
}

NiShader* NiGeometry::GetShader() const
{
    return m_spShader;
}

void NiGeometry::SetShader(NiShader* pkShader)
{
    m_spShader = pkShader;
}

RenderPropertyState* NiGeometry::GetPropertyState() const
{
    return m_spPropertyState;
}

DynamicEffectSet* NiGeometry::GetEffectState() const
{
    return m_spEffectState;
}

void NiGeometry::RenderImmediate(NiRenderer* pkRenderer)
{
    if (!pkRenderer)
        return;
    // Both states are whatever the last downward passes stored, null if none ran, so those passes
    // must run again after a change and before the draw.
    pkRenderer->SetCurrentPropertyState(m_spPropertyState);
    pkRenderer->SetCurrentEffectState(m_spEffectState);
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
        pkController->PreDisplay();
    pkRenderer->SetActivePlaneMask(m_uiActivePlaneMask);
}

void NiGeometry::CalculateNormals()
{
    if (m_spModelData)
        m_spModelData->CalculateNormals();
}

void NiGeometry::SetConsistencyFromControllers(bool bIgnoreRendererCaps)
{
    if (!m_spModelData)
        return;
    // Starts static and is only ever raised to volatile; nothing below lowers it again.
    uint16_t usConsistency = NiGeometryData::CONSISTENCY_STATIC;
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
    {
        if (pkController->IsVertexController())
            usConsistency = NiGeometryData::CONSISTENCY_VOLATILE;
    }
    if (m_spSkinInstance)
    {
        // A skin without a partition is volatile in either mode. With a partition but no renderer,
        // the result of this block depends on the argument: true leaves the value alone, false
        // makes it volatile.
        const bool bNoPartition = m_spSkinInstance->GetSkinPartition() == nullptr;
        if (bIgnoreRendererCaps)
        {
            if (bNoPartition)
                usConsistency = NiGeometryData::CONSISTENCY_VOLATILE;
        }
        else
        {
            NiRenderer* pkRenderer = NiRenderer::GetRenderer();
            const bool bHardware =
                pkRenderer && (pkRenderer->GetFlags() & NiRenderer::CAPS_HARDWARESKINNING);
            if (bNoPartition || !bHardware)
                usConsistency = NiGeometryData::CONSISTENCY_VOLATILE;
        }
    }
    m_spModelData->SetConsistency(usConsistency);
}

// Positions become A * v + offset, normals go through the inverse transpose of A, and the bound is
// computed again. The arrays belong to the shared model data, so other geometries using it change
// too.
void NiGeometry::ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate,
                                bool bOnContents)
{
    if (!m_spModelData)
        return;
    Matrix33 kA = kRotate;
    NiPoint3 kOffset = kTranslate;
    if (bOnContents)
    {
        const Matrix33& kR = m_kLocal.m_Rotate;
        const NiPoint3& kT = m_kLocal.m_Translate;
        const float fScale = m_kLocal.m_fScale;
        // Re-expresses a transform given in the parent's space in model space, so that the local
        // transform can stay as it is. The transpose stands in for the inverse, which needs
        // m_Rotate to be a pure rotation. With no rotations, a local translation of (10,0,0),
        // scale 2 and kTranslate (4,0,0), the offset is (10 + 4 - 10) / 2 = 2, which the scale
        // turns back into 4 in the parent's space.
        kA = kR.Transpose() * kRotate * kR;
        kOffset = kR.Transpose() * (kRotate * kT + kTranslate - kT);
        // A zero scale has no inverse, so the offset is then left undivided.
        if (fScale != 0.0f)
            kOffset = kOffset * (1.0f / fScale);
    }
    // The inverse is used even for a singular matrix (it then holds the adjugate).
    Matrix33 kInverse;
    kA.Invert(kInverse);
    // The inverse transpose keeps normals perpendicular under uneven scaling: a stretch of 2 along
    // x multiplies a normal's x by 0.5. The results are not brought back to unit length.
    const Matrix33 kNormalMatrix = kInverse.Transpose();

    const uint16_t usActive = m_spModelData->GetActiveVertexCount();
    NiPoint3* pkVertex = m_spModelData->GetVertices();
    if (pkVertex)
    {
        for (uint16_t i = 0; i < usActive; ++i)
            pkVertex[i] = kA * pkVertex[i] + kOffset;
        m_spModelData->FlagAsChanged(NiGeometryData::VERTEX_MASK);
    }
    NiPoint3* pkNormal = m_spModelData->GetNormals();
    if (pkNormal)
    {
        for (uint16_t i = 0; i < usActive; ++i)
            pkNormal[i] = kNormalMatrix * pkNormal[i];
        m_spModelData->FlagAsChanged(NiGeometryData::NORMAL_MASK);
    }
    m_spModelData->ComputeBound(usActive);
}

void NiGeometry::SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                         bool& bRigid)
{
    NiAVObject::SetSelectiveUpdateFlags(bSelectiveUpdate, bSelectiveUpdateTransforms, bRigid);
    // Bones can move a skinned object without any change to its own transform, so it always asks
    // for updates and is never rigid. This follows the base call so that its answers are
    // overruled.
    if (m_spSkinInstance)
    {
        SetSelectiveUpdateTransforms(true);
        SetSelectiveUpdate(true);
        bSelectiveUpdate = true;
        bRigid = false;
    }
}

void NiGeometry::UpdatePropertiesDownward(RenderPropertyState* pkState)
{
    // Kept for RenderImmediate; a later change to the properties shows only after this pass has
    // run again.
    m_spPropertyState = PushLocalProperties(pkState, true);
}

void NiGeometry::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    // A leaf adds no effects of its own here: it shares the set handed down to it.
    m_spEffectState = pkEffects;
}

void NiGeometry::UpdateWorldBound()
{
    if (!m_spModelData)
        return;
    if (m_spSkinInstance)
    {
        BoundingSphere kBound;
        // When no new bound can be had from the bones, the model data keeps its last one. The
        // world transform must be current before this method runs, because the last step uses it.
        if (m_spSkinInstance->UpdateModelBound(kBound))
            m_spModelData->SetBound(kBound);
    }
    m_kWorldBound = m_spModelData->GetBound().Transformed(m_kWorld);
}

void NiGeometry::OnVisible(NiCamera& kCamera)
{
    // Stored before registration, because a sorter that accepts the object may draw it later, when
    // the camera's mask has moved on to other objects.
    m_uiActivePlaneMask = kCamera.GetActivePlaneMask();
    NiRenderer* pkRenderer = kCamera.GetRenderer();
    NiAccumulator* pkSorter = pkRenderer ? pkRenderer->GetSorter() : nullptr;
    if (pkSorter && pkSorter->RegisterObject(this))
        return;
    RenderImmediate(pkRenderer);
}

void NiGeometry::PurgeRendererData(NiRenderer* pkRenderer)
{
    NiAVObject::PurgeRendererData(pkRenderer);
    if (!pkRenderer)
        return;
    if (m_spModelData)
        pkRenderer->PurgeGeometryData(m_spModelData);
    if (m_spSkinInstance)
    {
        pkRenderer->PurgeSkinInstanceData(m_spSkinInstance);
        if (m_spSkinInstance->GetSkinPartition())
            pkRenderer->PurgeSkinPartitionData(m_spSkinInstance->GetSkinPartition());
    }
}

void NiGeometry::CopyMembers(NiGeometry* pkDest, CloningProcess& kCloning)
{
    NiAVObject::CopyMembers(pkDest, kCloning);
    // Null is ignored by SetModelData, so a source without model data leaves the clone without it.
    // The property and effect state are not copied; the skin instance is left to ProcessClone.
    pkDest->SetModelData(m_spModelData);
    pkDest->m_uiActivePlaneMask = m_uiActivePlaneMask;
    if (m_spShader)
    {
        // A plain record is copied; a renderer's shader is bound to the clone by the factory.
        if (m_spShader->GetRTTI() == &NiShader::ms_RTTI)
            pkDest->m_spShader =
                new NiShader(m_spShader->GetName(), m_spShader->GetImplementation());
        else
            ShaderFactory::BindGeometryShader(pkDest, m_spShader->GetName(),
                                              m_spShader->GetImplementation());
    }
}

void NiGeometry::ProcessClone(CloningProcess& kCloning)
{
    NiAVObject::ProcessClone(kCloning);
    if (!m_spSkinInstance)
        return;
    NiObject* pkClone = nullptr;
    if (!kCloning.GetCloneMap().GetAt(this, pkClone) || !pkClone)
        return;
    NiGeometry* pkDest = static_cast<NiGeometry*>(pkClone);
    NiObject* pkSkinClone = nullptr;
    // A skin instance that already has a clone in the map is reused, so geometries that shared a
    // skin can share its clone. Otherwise it is cloned here and its own ProcessClone follows.
    if (!kCloning.GetCloneMap().GetAt(m_spSkinInstance, pkSkinClone))
    {
        pkSkinClone = m_spSkinInstance->CreateClone(kCloning);
        m_spSkinInstance->ProcessClone(kCloning);
    }
    pkDest->m_spSkinInstance = static_cast<NiSkinInstance*>(pkSkinClone);
}

void NiGeometry::LoadBinary(NifStream& kStream)
{
    NiAVObject::LoadBinary(kStream);
    // The IDs are only recorded here. LinkObject must resolve them in this same order, model data
    // and then skin instance, and SaveBinary must write them so.
    kStream.ReadLinkID(); // model data
    kStream.ReadLinkID(); // skin instance
    m_spShader = nullptr;
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(5, 0, 0, 21))
    {
        bool bHasShader = false;
        kStream.ReadBool(bHasShader);
        if (bHasShader)
        {
            // Only a plain record with the shader's name and implementation; PostLinkObject uses
            // it to bind the real shader.
            m_spShader = new NiShader;
            m_spShader->LoadBinary(kStream);
        }
    }
}

void NiGeometry::LinkObject(NifStream& kStream)
{
    NiAVObject::LinkObject(kStream);
    m_spModelData =
        static_cast<NiGeometryData*>(kStream.ResolveNextLink(&NiGeometryData::ms_RTTI));
    m_spSkinInstance =
        static_cast<NiSkinInstance*>(kStream.ResolveNextLink(&NiSkinInstance::ms_RTTI));
}

void NiGeometry::PostLinkObject(NifStream& kStream)
{
    NiAVObject::PostLinkObject(kStream);
    // Waits until links are resolved, so the model data and skin are in place for the factory. A
    // record without a name is left as it is.
    if (m_spShader && m_spShader->GetName())
        ShaderFactory::BindGeometryShader(this, m_spShader->GetName(),
                                          m_spShader->GetImplementation());
}

bool NiGeometry::RegisterStreamables(NifStream& kStream)
{
    // When the base returns false, the model data and the skin instance are not visited.
    if (!NiAVObject::RegisterStreamables(kStream))
        return false;
    if (m_spModelData)
        m_spModelData->RegisterStreamables(kStream);
    if (m_spSkinInstance)
        m_spSkinInstance->RegisterStreamables(kStream);
    return true;
}

void NiGeometry::SaveBinary(NifStream& kStream)
{
    NiAVObject::SaveBinary(kStream);
    kStream.SaveLinkID(m_spModelData);
    kStream.SaveLinkID(m_spSkinInstance);
    // A shader without a name is written as no shader, since loading could not bind it. The bool
    // is written in both cases because the reader expects it.
    const bool bShader = m_spShader && m_spShader->GetName();
    kStream.WriteBool(bShader);
    if (bShader)
        m_spShader->SaveBinary(kStream);
}

bool NiGeometry::IsEqual(NiObject* pkObject)
{
    // The cast below relies on this check. Skins and model data are compared by content, so
    // separate but equal objects match; the shader, the plane mask and the stored render state
    // take no part.
    if (!NiAVObject::IsEqual(pkObject))
        return false;
    NiGeometry* pkOther = static_cast<NiGeometry*>(pkObject);
    NiSkinInstance* pkSkinA = m_spSkinInstance;
    NiSkinInstance* pkSkinB = pkOther->m_spSkinInstance;
    if ((pkSkinA == nullptr) != (pkSkinB == nullptr) || (pkSkinA && !pkSkinA->IsEqual(pkSkinB)))
        return false;
    NiGeometryData* pkA = m_spModelData;
    NiGeometryData* pkB = pkOther->m_spModelData;
    if ((pkA == nullptr) != (pkB == nullptr))
        return false;
    return !pkA || pkA->IsEqual(pkB);
}

void NiGeometry::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAVObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiGeometry::ms_RTTI.GetName()));
}
