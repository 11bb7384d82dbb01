/*
 * Implements what a scene graph object does with its transforms, attached properties, controllers,
 * culling, streaming and cloning. An update runs controllers first and then composes the world
 * transform from the parent's, so a parent must be up to date before its children. Cull tests the
 * world bound, which this class stores but leaves to derived classes to compute. Loading takes two
 * passes: LoadBinary reads values and link IDs, and LinkObject later resolves those links in the
 * order they were read.
 */
#include "engine/main/NiAVObject.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiCollisionObject.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/RenderPropertyState.h"

#include <cstring>

NiImplementRTTI(NiAVObject, NiObjectNET);

namespace
{
constexpr uint32_t kVersion4_1_0_0 = NifStream::MakeVersion(4, 1, 0, 0);
constexpr uint32_t kVersion4_1_0_8 = NifStream::MakeVersion(4, 1, 0, 8);
constexpr uint32_t kVersion4_1_0_11 = NifStream::MakeVersion(4, 1, 0, 11);
constexpr uint32_t kVersion4_1_0_12 = NifStream::MakeVersion(4, 1, 0, 12);
constexpr uint32_t kVersion5_0_0_1 = NifStream::MakeVersion(5, 0, 0, 1);
constexpr uint32_t kVersion5_0_0_19 = NifStream::MakeVersion(5, 0, 0, 19);
constexpr uint32_t kVersion10_0_1_2 = NifStream::MakeVersion(10, 0, 1, 2);
constexpr uint32_t kVersion10_0_1_6 = NifStream::MakeVersion(10, 0, 1, 6);

// The old flag layouts, brought up to the current one step by step.
uint16_t ConvertOldFlags(uint16_t usFlags, uint32_t uiVersion)
{
    uint32_t uiFlags = usFlags;
    // Opens a clear bit 3: bits 0 to 2 stay and everything above moves up by one.
    if (uiVersion < kVersion4_1_0_11)
        uiFlags = ((uiFlags & 0xFFF8u) << 1) | (uiFlags & 0x7u);
    // Bits 0 to 3 stay, bits 4 to 6 come in set, bit 7 comes in clear, and the old bits from 4
    // upwards land at 8 and above.
    if (uiVersion < kVersion4_1_0_12)
        uiFlags = (uiFlags & 0xFu) | 0x70u | ((uiFlags >> 4) << 8);
    // Opens a clear bit 8: the low byte stays and the bits above it move up by one.
    if (uiVersion < kVersion5_0_0_1)
        uiFlags = ((uiFlags & 0xFF00u) << 1) | (uiFlags & 0xFFu);
    return static_cast<uint16_t>(uiFlags);
}
} // namespace

NiAVObject::NiAVObject() = default;

NiAVObject::~NiAVObject()
{
    m_kPropertyList.RemoveAll();
    m_spCollisionObject = nullptr;
}

// ---- controllers -------------------------------------------------------------------------

void NiAVObject::RunControllers(float fTime, bool bProperties)
{
    // Properties run before the object's own controllers. GetNext moves pos on before the property
    // is updated, and list entries may be null, hence the test.
    if (bProperties)
    {
        for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
        {
            NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
            if (pkProperty && pkProperty->GetControllers())
                pkProperty->Update(fTime);
        }
    }
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
        pkController->Update(fTime);
}

bool NiAVObject::HasTransformController() const
{
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
    {
        if (pkController->IsTransformController())
            return true;
    }
    return false;
}

bool NiAVObject::HasPropertyControllers() const
{
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
        if (pkProperty && pkProperty->GetControllers())
            return true;
    }
    return false;
}

// ---- virtual passes ------------------------------------------------------------------------

void NiAVObject::UpdateControllers(float fTime)
{
    RunControllers(fTime, true);
}

void NiAVObject::UpdateLocalBound() {}

void NiAVObject::ApplyTransform(const Matrix33&, const NiPoint3&, bool) {}

NiAVObject* NiAVObject::GetObjectByName(const char* pcName)
{
    const char* pcOwn = GetName();
    if (!pcName || !pcOwn)
        return nullptr;
    return std::strcmp(pcOwn, pcName) == 0 ? this : nullptr;
}

// Caches what UpdateSelected later reads, so it has to run again after controllers are added or
// removed. Transforms count as changing when the caller says so or when a transform controller
// sits on this object; bRigid reports only the latter. An object with nothing but a property
// controller is still updated selectively, but its transform is left alone.
void NiAVObject::SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                         bool& bRigid)
{
    const bool bTransformController = HasTransformController();
    bRigid = !bTransformController;
    const bool bTransforms = bSelectiveUpdateTransforms || bTransformController;
    const bool bPropertyControllers = HasPropertyControllers();

    if (bTransforms || bPropertyControllers || GetControllers())
    {
        bSelectiveUpdate = true;
        SetSelectiveUpdate(true);
        SetSelectiveUpdateTransforms(bTransforms);
    }
    else
    {
        bSelectiveUpdate = false;
        SetSelectiveUpdate(false);
        SetSelectiveUpdateTransforms(false);
    }
    SetSelectiveUpdatePropertyControllers(bPropertyControllers);
    // A leaf's rigid and selective updates are the same.
    SetSelectiveUpdateRigid(true);
}

void NiAVObject::Update(float fTime, bool bUpdateControllers)
{
    // Controllers may change the local transform, so they run before the world transform is
    // composed from it, and the bound comes last because it depends on the world transform.
    if (bUpdateControllers)
        RunControllers(fTime, true);
    UpdateWorldData();
    UpdateWorldBound();
}

void NiAVObject::UpdateSelected(float fTime)
{
    // Property controllers are run only if the cached flag is set, which spares walking the
    // property list on each update. With the transform flag clear, the world transform and bound
    // keep their previous values.
    RunControllers(fTime, GetSelectiveUpdatePropertyControllers());
    if (GetSelectiveUpdateTransforms())
    {
        UpdateWorldData();
        UpdateWorldBound();
    }
}

void NiAVObject::UpdateRigid(float fTime)
{
    // The qualified name calls this class's version directly, so a derived class's override of
    // UpdateSelected is not entered from here.
    NiAVObject::UpdateSelected(fTime);
}

void NiAVObject::UpdatePropertiesDownward(RenderPropertyState*) {}

void NiAVObject::UpdateEffectsDownward(DynamicEffectSet*) {}

void NiAVObject::UpdateWorldData()
{
    // The parent's world transform is taken as it stands and not refreshed here. A root object has
    // no parent, so its local transform is its world transform.
    if (m_pkParent)
        m_kWorld = SpatialTransform::Compose(m_pkParent->GetWorldTransform(), m_kLocal);
    else
        m_kWorld = m_kLocal;
    // The collision object follows only after m_kWorld has its new value.
    if (m_spCollisionObject)
        m_spCollisionObject->UpdateWorldData();
}

void NiAVObject::UpdateWorldBound() {}

void NiAVObject::OnVisible(NiCamera&) {}

void NiAVObject::PurgeRendererData(NiRenderer* pkRenderer)
{
    // The cast relies on the type code MATERIAL being reported by NiMaterialProperty objects only.
    // Just the first such property in the list is purged.
    NiProperty* pkMaterial = FindPropertyOfType(NiProperty::MATERIAL);
    if (pkRenderer && pkMaterial)
        pkRenderer->PurgeMaterial(static_cast<NiMaterialProperty*>(pkMaterial));
}

// ---- non-virtual passes ------------------------------------------------------------------

void NiAVObject::UpdateAndPropagate(float fTime, bool bUpdateControllers)
{
    // The object is updated first, so that the parent's upward pass works from the new state.
    Update(fTime, bUpdateControllers);
    if (m_pkParent)
        m_pkParent->UpdateUpwardPass();
}

void NiAVObject::UpdateSelectedAndPropagate(float fTime)
{
    UpdateSelected(fTime);
    if (m_pkParent)
        m_pkParent->UpdateUpwardPass();
}

void NiAVObject::UpdateProperties()
{
    // Starts from what the ancestors contribute, or from a fresh default state at a root, so the
    // pass can begin at any object in the graph.
    RenderPropertyStatePtr spState = m_pkParent ? m_pkParent->AccumulateProperties()
                                                : RenderPropertyStatePtr(new RenderPropertyState);
    UpdatePropertiesDownward(spState);
}

void NiAVObject::UpdateEffects()
{
    // Stays null at a root, so UpdateEffectsDownward must accept a null set.
    NiPointer<DynamicEffectSet> spEffects;
    if (m_pkParent)
        spEffects = m_pkParent->AccumulateEffects();
    UpdateEffectsDownward(spEffects);
}

// Tests the world bound against the camera planes whose mask bits are set. Planes the sphere lies
// wholly inside are switched off while OnVisible runs, so that objects culled from there need not
// test them again; the mask is then restored for the objects that follow.
void NiAVObject::Cull(NiCamera& kCamera)
{
    if (GetAppCulled())
        return;

    const uint32_t uiSavedMask = kCamera.GetActivePlaneMask();
    // No plane is left to test: the object lies within a bound already found to be inside all of
    // them.
    if (uiSavedMask == 0)
    {
        OnVisible(kCamera);
        return;
    }

    bool bCulled = false;
    const NiPoint3& kCenter = m_kWorldBound.m_Center;
    const float fRadius = m_kWorldBound.m_fRadius;
    for (uint32_t i = 0; i < NiCamera::MAX_PLANES; ++i)
    {
        const uint32_t uiBit = 1u << i;
        if ((uiSavedMask & uiBit) == 0)
            continue;
        const Plane& kPlane = kCamera.GetWorldPlane(i);
        // Signed distance of the centre from the plane, positive on the visible side. With normal
        // (1, 0, 0), constant 10 and radius 5, a centre at x = 4 gives -6 and is culled, x = 12
        // gives 2 and straddles the plane, and x = 20 gives 10, which switches the plane off.
        const float fSide = kPlane.m_Normal.Dot(kCenter) - kPlane.m_fConstant;
        // A sphere that merely touches the plane from outside counts as culled. This test comes
        // first, so a bound of radius 0 lying exactly on a plane is culled too.
        if (fSide <= -fRadius)
        {
            bCulled = true;
            break;
        }
        if (fSide >= fRadius)
            kCamera.SetActivePlaneMask(kCamera.GetActivePlaneMask() & ~uiBit);
    }

    if (!bCulled)
        OnVisible(kCamera);
    // Restored on the culled path as well, since planes may have been switched off before the one
    // that rejected the sphere.
    kCamera.SetActivePlaneMask(uiSavedMask);
}

// ---- properties ----------------------------------------------------------------------------

void NiAVObject::AddProperty(NiProperty* pkProperty)
{
    // The newest property goes to the head, so FindPropertyOfType meets it before an older one of
    // the same type.
    m_kPropertyList.AddHead(pkProperty);
}

NiProperty* NiAVObject::FindPropertyOfType(uint32_t uiType) const
{
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
        if (pkProperty && pkProperty->GetType() == uiType)
            return pkProperty;
    }
    return nullptr;
}

NiPointer<NiProperty> NiAVObject::RemovePropertyOfType(uint32_t uiType)
{
    // Steps with GetNextPos rather than GetNext, because RemovePos needs the position of the match
    // itself and not the one after it. Only the first match is removed, and the counted pointer
    // returned keeps it alive for the caller.
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;
         pos = m_kPropertyList.GetNextPos(pos))
    {
        NiProperty* pkProperty = m_kPropertyList.Get(pos);
        if (pkProperty && pkProperty->GetType() == uiType)
            return m_kPropertyList.RemovePos(pos);
    }
    return nullptr;
}

void NiAVObject::RemoveAllProperties()
{
    m_kPropertyList.RemoveAll();
}

RenderPropertyStatePtr NiAVObject::PushLocalProperties(RenderPropertyState* pkState, bool bCopy)
{
    // With nothing to add, the incoming state is passed on unchanged, even when a copy was asked
    // for; it may be null and is shared with the caller.
    if (m_kPropertyList.IsEmpty())
        return pkState;
    // With bCopy the caller's state stays untouched and the local properties go into a copy.
    // Without it they are written straight into the caller's state.
    RenderPropertyStatePtr spState =
        (bCopy && pkState) ? new RenderPropertyState(*pkState) : pkState;
    if (!spState)
        spState = new RenderPropertyState;
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
        spState->SetProperty(m_kPropertyList.GetNext(pos));
    return spState;
}

// ---- collision object ----------------------------------------------------------------------

NiCollisionObject* NiAVObject::GetCollisionObject() const
{
    return m_spCollisionObject;
}

void NiAVObject::SetCollisionObject(NiCollisionObject* pkCollisionObject)
{
    // The pointer is stored before the collision object is told, so GetCollisionObject already
    // gives the new one if SetSceneObject calls back. One that already refers to this object is
    // not told again, and null just clears the link.
    m_spCollisionObject = pkCollisionObject;
    if (pkCollisionObject && pkCollisionObject->GetSceneObject() != this)
        pkCollisionObject->SetSceneObject(this);
}

// ---- streaming -----------------------------------------------------------------------------

void NiAVObject::LoadBinary(NifStream& kStream)
{
    NiObjectNET::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();

    uint16_t usFlags = 0;
    kStream.ReadValue(usFlags);
    usFlags = ConvertOldFlags(usFlags, uiVersion);

    kStream.ReadPoint3(m_kLocal.m_Translate);
    NiReadMatrix33(kStream, m_kLocal.m_Rotate);
    kStream.ReadValue(m_kLocal.m_fScale);

    if (uiVersion >= kVersion5_0_0_19)
    {
        // Only IDs are read here. LinkObject must take them in this same order: the property list,
        // then the collision object.
        kStream.ReadLinkIDList(); // properties
        kStream.ReadLinkID();     // collision object
    }
    else
    {
        NiPoint3 kVelocity;
        // The value is not kept, but a non-zero velocity still causes a collision object to be
        // made below.
        kStream.ReadPoint3(kVelocity); // dropped
        kStream.ReadLinkIDList();      // properties

        bool bHasBoundingVolume = false;
        if (uiVersion < kVersion4_1_0_0)
        {
            uint32_t uiHas = 0;
            kStream.ReadValue(uiHas);
            bHasBoundingVolume = uiHas != 0;
        }
        else
        {
            kStream.ReadBool(bHasBoundingVolume);
        }

        const uint16_t usConverted = usFlags;
        // Bit 0 stays, bits 1 to 3 are taken out, and bits 4 and up move down to start at bit 1.
        // The propagation mode is read from the removed bits 1 to 3, which is why usConverted is
        // kept. For example, 0x0275 gives flags 0x004F and mode 2.
        usFlags = static_cast<uint16_t>(((usConverted >> 3) & ~1u) | (usConverted & 1u));
        uint32_t uiPropagationMode = (usConverted >> 1) & 7u;
        if (m_bReadAsCollisionSwitch && (usConverted & 0x8u) == 0)
            uiPropagationMode = 4;

        // Mode 2 with no volume and no velocity needs no collision object, so none is created for
        // such objects.
        if (bHasBoundingVolume || kVelocity != NiPoint3::ZERO || uiPropagationMode != 2)
        {
            // Held by a counted pointer, so that an object of another class is freed again.
            NiObjectPtr spObject = CreateObjectByName("NiCollisionData");
            NiCollisionObject* pkCollision =
                NiDynamicCast(NiCollisionObject, static_cast<NiObject*>(spObject));
            if (pkCollision)
            {
                m_spCollisionObject = pkCollision;
                // The record carries the stream because the bounding volume's data comes next in
                // the file; nothing may be read between the flag above and this call.
                NiCollisionObject::OldBoundingVolume kRecord{this, uiPropagationMode,
                                                             bHasBoundingVolume, &kStream};
                pkCollision->ConvertOldBoundingVolume(kRecord);
            }
            else if (bHasBoundingVolume)
            {
                // Without the collision library the bounding volume that follows cannot be
                // read, and nothing after it would be in place.
                kStream.ReportBadData("an old bounding volume needs the collision library");
            }
        }
    }

    if (uiVersion < kVersion10_0_1_2)
    {
        // The stream is given the flags before the mask cuts them to the low six bits, so the
        // higher bits stay available from there. In the example above, 0x004F is handed over and
        // 0x000F is kept.
        kStream.SetLegacyAVObjectFlags(usFlags);
        usFlags &= 0x3F;
        // At this point only a collision object made from the old layout can be set by this load.
        // One that is stored as a link does not exist yet and is converted in LinkObject.
        if (uiVersion < kVersion10_0_1_6 && m_spCollisionObject)
            m_spCollisionObject->ConvertOldFlags(uiVersion, 0);
    }
    m_usFlags = usFlags;
    // The switch applies to one load only and must be set again before another.
    m_bReadAsCollisionSwitch = false;
}

void NiAVObject::LinkObject(NifStream& kStream)
{
    NiObjectNET::LinkObject(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();

    const uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        NiProperty* pkProperty =
            static_cast<NiProperty*>(kStream.ResolveNextLink(&NiProperty::ms_RTTI));
        if (uiVersion < kVersion4_1_0_8)
            m_kPropertyList.AddTail(pkProperty);
        else
            m_kPropertyList.AddHead(pkProperty);
    }

    if (uiVersion >= kVersion5_0_0_19)
    {
        m_spCollisionObject =
            static_cast<NiCollisionObject*>(kStream.ResolveNextLink(&NiCollisionObject::ms_RTTI));
        if (m_spCollisionObject)
            m_spCollisionObject->ConvertOldFlags(uiVersion, 0);
    }
}

bool NiAVObject::RegisterStreamables(NifStream& kStream)
{
    // False from the base ends the walk here, leaving the properties and collision object to
    // whoever registered them. Otherwise the objects registered are the ones SaveBinary writes as
    // links.
    if (!NiObjectNET::RegisterStreamables(kStream))
        return false;
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
        if (pkProperty)
            pkProperty->RegisterStreamables(kStream);
    }
    if (m_spCollisionObject)
        m_spCollisionObject->RegisterStreamables(kStream);
    return true;
}

void NiAVObject::SaveBinary(NifStream& kStream)
{
    // The sequence must match the newest branch of LoadBinary field for field: flags, translation,
    // rotation, scale, counted property links, collision link.
    NiObjectNET::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WritePoint3(m_kLocal.m_Translate);
    NiWriteMatrix33(kStream, m_kLocal.m_Rotate);
    kStream.WriteValue(m_kLocal.m_fScale);

    // Last to first, so that prepending on reading restores the order.
    kStream.WriteValue(m_kPropertyList.GetSize());
    for (NiTListIterator pos = m_kPropertyList.GetTailPos(); pos;)
        kStream.SaveLinkID(m_kPropertyList.GetPrev(pos));
    kStream.SaveLinkID(m_spCollisionObject);
}

// ---- cloning, equality, viewer -------------------------------------------------------------

void NiAVObject::CopyMembers(NiAVObject* pkDest, CloningProcess& kCloning)
{
    // The parent, world transform and world bound are not copied here, so the copy needs an update
    // before its world data is used.
    NiObjectNET::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_kLocal = m_kLocal;

    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
        if (!pkProperty)
            continue;
        NiObject* pkClone = nullptr;
        // A property already in the clone map is not cloned a second time, so objects that share a
        // property can share its clone.
        if (!kCloning.GetCloneMap().GetAt(pkProperty, pkClone))
            pkClone = pkProperty->CreateClone(kCloning);
        pkDest->m_kPropertyList.AddHead(static_cast<NiProperty*>(pkClone));
    }

    if (m_spCollisionObject)
    {
        // Goes through SetCollisionObject so that the cloned collision object refers to pkDest
        // rather than to this object.
        pkDest->SetCollisionObject(
            static_cast<NiCollisionObject*>(m_spCollisionObject->CreateClone(kCloning)));
    }
}

void NiAVObject::ProcessClone(CloningProcess& kCloning)
{
    NiObjectNET::ProcessClone(kCloning);
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
        bool bProcessed = false;
        // Being present in the map is what counts; the value in bProcessed is not looked at. This
        // keeps a shared property from being processed once per owner.
        if (pkProperty && !kCloning.GetProcessMap().GetAt(pkProperty, bProcessed))
            pkProperty->ProcessClone(kCloning);
    }
    if (m_spCollisionObject)
        m_spCollisionObject->ProcessClone(kCloning);
}

bool NiAVObject::IsEqual(NiObject* pkObject)
{
    // The base comparison comes first because the static_cast after it checks nothing itself.
    if (!NiObjectNET::IsEqual(pkObject))
        return false;
    NiAVObject* pkOther = static_cast<NiAVObject*>(pkObject);

    // Of the flags only the culled state is compared. World transform, world bound and selective
    // update flags play no part.
    if (GetAppCulled() != pkOther->GetAppCulled() || m_kLocal != pkOther->m_kLocal)
        return false;

    // Equal sizes let the loop below advance both lists together without running off the other
    // one. Properties are compared pairwise, so the same properties in a different order make the
    // objects unequal.
    if (m_kPropertyList.GetSize() != pkOther->m_kPropertyList.GetSize())
        return false;
    NiTListIterator posOther = pkOther->m_kPropertyList.GetHeadPos();
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkA = m_kPropertyList.GetNext(pos);
        NiProperty* pkB = pkOther->m_kPropertyList.GetNext(posOther);
        if ((pkA == nullptr) != (pkB == nullptr))
            return false;
        if (pkA && !pkA->IsEqual(pkB))
            return false;
    }

    NiCollisionObject* pkA = m_spCollisionObject;
    NiCollisionObject* pkB = pkOther->m_spCollisionObject;
    if ((pkA == nullptr) != (pkB == nullptr))
        return false;
    // Both pointers are null or both are set by now, so two objects without a collision object are
    // equal.
    return !pkA || pkA->IsEqual(pkB);
}

void NiAVObject::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    // Base class strings come first, then this class's title and values. The matrix texts are heap
    // allocated and handed to pkStrings without being freed here.
    NiObjectNET::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiAVObject::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bAppCulled", GetAppCulled()));
    pkStrings->Add(m_kLocal.m_Translate.FormatViewerString("m_localTranslate"));
    pkStrings->Add(m_kLocal.m_Rotate.FormatViewerString("m_localRotate"));
    pkStrings->Add(FormatViewerFloat("m_fLocalScale", m_kLocal.m_fScale));
    pkStrings->Add(m_kWorld.m_Translate.FormatViewerString("m_worldTranslate"));
    pkStrings->Add(m_kWorld.m_Rotate.FormatViewerString("m_worldRotate"));
    pkStrings->Add(FormatViewerFloat("m_worldScale", m_kWorld.m_fScale));
    pkStrings->Add(m_kWorldBound.FormatViewerString("m_kWorldBound"));
    pkStrings->Add(FormatViewerBool("SelUpdate", GetSelectiveUpdate()));
    pkStrings->Add(FormatViewerBool("SelUpdateTransforms", GetSelectiveUpdateTransforms()));
    pkStrings->Add(FormatViewerBool("SelUpdateRigid", GetSelectiveUpdateRigid()));
    pkStrings->Add(
        FormatViewerBool("SelUpdatePropControllers", GetSelectiveUpdatePropertyControllers()));
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
    {
        NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
        if (pkProperty)
            pkStrings->Add(FormatViewerPointer(pkProperty->GetRTTI()->GetName(), pkProperty));
    }
    if (m_spCollisionObject)
        pkStrings->Add(FormatViewerPointer("m_spCollisionObject", m_spCollisionObject));
}
