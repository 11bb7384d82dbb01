/*
 * Turns a node toward the camera during culling. The update methods store the time and re-centre
 * the world bound; OnVisible then calls RotateToCamera, which rebuilds the world transform,
 * multiplies in a rotation chosen by the face mode and updates the children with the stored time.
 * Only the world rotation is turned, so the local transform stays as it was set. The mode sits in
 * the low three bits of the billboard flags, which are also what is saved and cloned.
 */
#include "engine/main/NiBillboardNode.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cmath>

NiImplementRTTI(NiBillboardNode, NiNode);
NiImplementCreateObject(NiBillboardNode)

    namespace
{
    constexpr uint32_t kVersion4_2_0_3 = NifStream::MakeVersion(4, 2, 0, 3);
    constexpr uint32_t kVersion10_0_1_2 = NifStream::MakeVersion(10, 0, 1, 2);

    const char* const s_apcModeNames[] = {"ALWAYS_FACE_CAMERA", "ROTATE_ABOUT_UP",
                                          "RIGID_FACE_CAMERA", "ALWAYS_FACE_CENTER",
                                          "RIGID_FACE_CENTER"};

    // Columns of a camera-facing rotation in node space: A' the facing axis, U' and R' the camera's
    // up and right. "Always" keeps the model y axis as close to up as the plane allows.
    Matrix33 FacingRotation(bool bRigid, const NiPoint3& kA, const NiPoint3& kU, const NiPoint3& kR)
    {
        Matrix33 kB;
        if (bRigid)
        {
            kB.FromColumns(kR, kU, kA);
            return kB;
        }
        // These are the shares of the model y axis along the camera's up and right. Normalised,
        // they give the second column, the y axis projected onto the facing plane. With fU = 1 and
        // fR = 0 the result is R', U', A', the same as the rigid case.
        const float fU = kU.y;
        const float fR = kR.y;
        const float fLength = std::sqrt(fU * fU + fR * fR);
        if (fLength > 1e-6f)
        {
            const float fInv = 1.0f / fLength;
            kB.FromColumns((kR * fU - kU * fR) * fInv, (kU * fU + kR * fR) * fInv, kA);
        }
        else
        {
            // The facing axis lies almost along model y here, so the projection has no usable
            // direction and dividing by its length must be avoided.
            kB.FromColumns(-kR, -kU, kA);
        }
        return kB;
    }
} // namespace

NiBillboardNode::NiBillboardNode() = default;

NiBillboardNode::~NiBillboardNode() = default;

void NiBillboardNode::Update(float fTime, bool bUpdateControllers)
{
    // Kept for RotateToCamera, which updates the children again at cull time and has no time
    // argument of its own.
    m_fSavedTime = fTime;
    m_bUpdateControllers = bUpdateControllers;
    NiNode::Update(fTime, bUpdateControllers);
    UpdateWorldBound();
}

void NiBillboardNode::UpdateSelected(float fTime)
{
    // The controller flag is left alone, so RotateToCamera goes on using the one from the last
    // full Update.
    m_fSavedTime = fTime;
    NiNode::UpdateSelected(fTime);
    UpdateWorldBound();
}

void NiBillboardNode::UpdateRigid(float fTime)
{
    m_fSavedTime = fTime;
    NiNode::UpdateRigid(fTime);
    UpdateWorldBound();
}

void NiBillboardNode::UpdateWorldBound()
{
    bool bHasChild = false;
    for (uint32_t i = 0; i < GetChildCount() && !bHasChild; ++i)
        bHasChild = GetChildAt(i) != nullptr;
    if (!bHasChild)
        return;
    const NiPoint3& kCenter = m_kWorld.m_Translate;
    // The larger sphere encloses the old one however it turns about the node's translation, so the
    // bound stays valid when culling rotates the node. A centre 3 away with radius 2 gives radius
    // 5. Calling this again adds nothing, as the centres then coincide.
    m_kWorldBound.m_fRadius += (m_kWorldBound.m_Center - kCenter).Length();
    m_kWorldBound.m_Center = kCenter;
}

void NiBillboardNode::RotateToCamera(const NiCamera& kCamera)
{
    // The world transform afresh: a previous turn must not accumulate.
    if (m_pkParent)
        m_kWorld = SpatialTransform::Compose(m_pkParent->GetWorldTransform(), m_kLocal);
    else
        m_kWorld = m_kLocal;

    const Matrix33& kW = m_kWorld.m_Rotate;
    const NiPoint3& kCameraPos = kCamera.GetWorldLocation();
    const NiPoint3& kTranslate = m_kWorld.m_Translate;
    NiPoint3 kUp = kCamera.GetWorldUpVector();
    NiPoint3 kRight = kCamera.GetWorldRightVector();
    // Points against the view direction, back toward the viewer.
    NiPoint3 kFacing = -kCamera.GetWorldDirection();

    Matrix33 kB = Matrix33::IDENTITY;
    switch (GetMode())
    {
    case ROTATE_ABOUT_UP:
    {
        // The camera's position in node space; only its x and z count, as the turn is about the y
        // axis. For (3, 7, 4) the length is 5, cosine 0.8 and sine 0.6, which sends the z axis to
        // (0.6, 0, 0.8). A camera on the y axis gives no angle, so the node stays unturned.
        const NiPoint3 kV = kW.Transpose() * (kCameraPos - kTranslate) / m_kWorld.m_fScale;
        const float fLength = std::sqrt(kV.x * kV.x + kV.z * kV.z);
        if (fLength >= 1e-12f)
        {
            const float fCos = kV.z / fLength;
            const float fSin = kV.x / fLength;
            kB = Matrix33(fCos, 0.0f, fSin, 0.0f, 1.0f, 0.0f, -fSin, 0.0f, fCos);
        }
        break;
    }
    case ALWAYS_FACE_CAMERA:
    case RIGID_FACE_CAMERA:
    {
        // These modes use the camera's orientation and not its position, so nodes in different
        // places face the same way. The transpose brings the world axes into node space.
        const Matrix33 kWt = kW.Transpose();
        kB = FacingRotation(GetMode() == RIGID_FACE_CAMERA, kWt * kFacing, kWt * kUp, kWt * kRight);
        break;
    }
    case ALWAYS_FACE_CENTER:
    case RIGID_FACE_CENTER:
    {
        NiPoint3 kToCamera = kCameraPos - kTranslate;
        // Too close to the camera for a dependable direction; the node keeps its unturned
        // rotation.
        if (kToCamera.SquaredLength() < 0.001f)
            break;
        kToCamera.Normalize();
        const float fDot = kToCamera.Dot(kFacing);
        // Nearly equal directions have a cross product close to zero, which would make a poor
        // axis, and need no turn anyway. The lower clamp keeps rounding from pushing the argument
        // of acos below -1.
        if (fDot < 0.999999f)
        {
            NiPoint3 kAxis = kToCamera.Cross(kFacing);
            kAxis.Normalize();
            Matrix33 kTurn;
            kTurn.MakeRotation(std::acos(std::fmax(-1.0f, fDot)), kAxis);
            kUp = kTurn * kUp;
            kRight = kTurn * kRight;
        }
        const Matrix33 kWt = kW.Transpose();
        kB = FacingRotation(GetMode() == RIGID_FACE_CENTER, kWt * kToCamera, kWt * kUp,
                            kWt * kRight);
        break;
    }
    // Three bits can also hold 5 to 7; such modes leave the identity, so the node isn't turned.
    default:
        break;
    }

    // The turn is expressed in node space and so goes on the right. Multiplying by kW cancels the
    // transpose used above and puts the facing axis back in world space.
    m_kWorld.m_Rotate = kW * kB;

    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        // The children's world transforms still follow the old rotation until this update.
        if (NiAVObject* pkChild = GetChildAt(i))
            pkChild->Update(m_fSavedTime, m_bUpdateControllers);
    }
}

void NiBillboardNode::OnVisible(NiCamera& kCamera)
{
    // Must come first, so that the children are culled with their turned transforms.
    RotateToCamera(kCamera);
    NiNode::OnVisible(kCamera);
}

void NiBillboardNode::LoadBinary(NifStream& kStream)
{
    NiNode::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= kVersion10_0_1_2)
    {
        kStream.ReadValue(m_usBillboardFlags);
        return;
    }
    uint32_t uiFlags = kStream.GetLegacyAVObjectFlags();
    if (uiVersion < kVersion4_2_0_3)
        uiFlags = ((uiFlags & 0xE000u) << 1) | (uiFlags & 0x1FFFu);
    m_usBillboardFlags = static_cast<uint16_t>((uiFlags >> 8) & 0xFFu);
}

void NiBillboardNode::LinkObject(NifStream& kStream)
{
    NiNode::LinkObject(kStream);
}

bool NiBillboardNode::RegisterStreamables(NifStream& kStream)
{
    return NiNode::RegisterStreamables(kStream);
}

void NiBillboardNode::SaveBinary(NifStream& kStream)
{
    NiNode::SaveBinary(kStream);
    kStream.WriteValue(m_usBillboardFlags);
}

NiObject* NiBillboardNode::CreateClone(CloningProcess& kCloning)
{
    NiBillboardNode* pkClone = new NiBillboardNode;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBillboardNode::CopyMembers(NiBillboardNode* pkDest, CloningProcess& kCloning)
{
    NiNode::CopyMembers(pkDest, kCloning);
    pkDest->m_usBillboardFlags = m_usBillboardFlags;
}

bool NiBillboardNode::IsEqual(NiObject* pkObject)
{
    // Only the mode is compared; a difference in the other flag bits doesn't count.
    return NiNode::IsEqual(pkObject) &&
           GetMode() == static_cast<NiBillboardNode*>(pkObject)->GetMode();
}

void NiBillboardNode::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiNode::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBillboardNode::ms_RTTI.GetName()));
    const uint16_t usMode = GetMode();
    // The bound check keeps modes 5 to 7 from reading past the name table.
    pkStrings->Add(FormatViewerString("m_eMode", usMode < MAX_MODES ? s_apcModeNames[usMode] : ""));
}
