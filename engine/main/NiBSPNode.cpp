/*
 * Orders the culling of two children by the camera's position against a plane. The plane is kept
 * in model space, where it is saved, cloned, compared and moved by ApplyTransform; UpdateWorldData
 * derives the world copy that OnVisible reads. After a load, a clone or a new model plane, that
 * copy stays out of date until the next UpdateWorldData.
 */
#include "engine/main/NiBSPNode.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"

#include <string>

NiImplementRTTI(NiBSPNode, NiNode);
NiImplementCreateObject(NiBSPNode)

    namespace
{
    char* FormatPlaneLine(const char* pcLabel, const Plane& kPlane)
    {
        std::unique_ptr<char[]> spText(kPlane.FormatViewerString());
        const std::string kLine = std::string(pcLabel) + " = " + spText.get();
        return NiCopyText(kLine.c_str()).release();
    }
} // namespace

NiBSPNode::NiBSPNode() : NiNode(2)
{
    // Culling addresses just slots 0 and 1, hence two slots and a growth step of 0.
    m_kChildren.SetGrowBy(0);
}

NiBSPNode::~NiBSPNode() = default;

void NiBSPNode::UpdateWorldData()
{
    NiNode::UpdateWorldData();
    // The plane holds the points p with normal . p = constant, so the scale multiplies the
    // constant and the translation shifts it: constant 3, scale 2 and a translation of 10 along
    // the normal give 16.
    const NiPoint3 kNormal = m_kWorld.m_Rotate * m_kModelPlane.m_Normal;
    m_kWorldPlane.m_Normal = kNormal;
    m_kWorldPlane.m_fConstant =
        m_kModelPlane.m_fConstant * m_kWorld.m_fScale + kNormal.Dot(m_kWorld.m_Translate);
}

void NiBSPNode::OnVisible(NiCamera& kCamera)
{
    float fSide =
        m_kWorldPlane.m_Normal.Dot(kCamera.GetWorldLocation()) - m_kWorldPlane.m_fConstant;
    if (fSide == 0.0f)
    {
        fSide = m_kWorldPlane.m_Normal.Dot(kCamera.GetWorldDirection()) - m_kWorldPlane.m_fConstant;
    }
    const uint32_t uiFirst = fSide < 0.0f ? 1 : 0;
    // Either slot may be empty. Both children are culled whatever the side; the plane settles only
    // their order.
    if (NiAVObject* pkChild = GetChildAt(uiFirst))
        pkChild->Cull(kCamera);
    if (NiAVObject* pkChild = GetChildAt(1 - uiFirst))
        pkChild->Cull(kCamera);
}

void NiBSPNode::CarryModelPlane(const Matrix33& kRotate, const NiPoint3& kTranslate)
{
    // The normal must turn first, because the constant's shift is measured along the new normal.
    const NiPoint3 kNormal = kRotate.Inverse().Transpose() * m_kModelPlane.m_Normal;
    m_kModelPlane.m_Normal = kNormal;
    m_kModelPlane.m_fConstant += kNormal.Dot(kTranslate);
}

void NiBSPNode::ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate,
                               bool bOnContents)
{
    if (!bOnContents)
    {
        CarryModelPlane(kRotate, kTranslate);
        NiNode::ApplyTransform(kRotate, kTranslate, false);
        return;
    }
    const Matrix33& kL = m_kLocal.m_Rotate;
    const NiPoint3& kT = m_kLocal.m_Translate;
    // Rewrites a transform M that acts outside the local transform L as L^-1 * M * L, which has
    // the same effect inside L. Without rotation, a local translation of 1, scale 2 and a move of
    // 4 give the contents a move of (1 + 4 - 1) / 2 = 2.
    const Matrix33 kRotateContents = kL.TransposeTimes(kRotate * kL);
    const NiPoint3 kTranslateContents =
        kL.Transpose() * (kRotate * kT + kTranslate - kT) / m_kLocal.m_fScale;
    CarryModelPlane(kRotateContents, kTranslateContents);
    NiNode::ApplyTransform(kRotateContents, kTranslateContents, false);
}

void NiBSPNode::LoadBinary(NifStream& kStream)
{
    NiNode::LoadBinary(kStream);
    NiReadPlane(kStream, m_kModelPlane);
}

void NiBSPNode::LinkObject(NifStream& kStream)
{
    NiNode::LinkObject(kStream);
}

bool NiBSPNode::RegisterStreamables(NifStream& kStream)
{
    return NiNode::RegisterStreamables(kStream);
}

void NiBSPNode::SaveBinary(NifStream& kStream)
{
    NiNode::SaveBinary(kStream);
    NiWritePlane(kStream, m_kModelPlane);
}

NiObject* NiBSPNode::CreateClone(CloningProcess& kCloning)
{
    NiBSPNode* pkClone = new NiBSPNode;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBSPNode::CopyMembers(NiBSPNode* pkDest, CloningProcess& kCloning)
{
    NiNode::CopyMembers(pkDest, kCloning);
    pkDest->m_kModelPlane = m_kModelPlane;
}

bool NiBSPNode::IsEqual(NiObject* pkObject)
{
    // The cast relies on NiNode::IsEqual turning down null and objects of other types.
    return NiNode::IsEqual(pkObject) &&
           m_kModelPlane == static_cast<NiBSPNode*>(pkObject)->m_kModelPlane;
}

void NiBSPNode::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiNode::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSPNode::ms_RTTI.GetName()));
    pkStrings->Add(FormatPlaneLine("m_kModelPlane", m_kModelPlane));
    pkStrings->Add(FormatPlaneLine("m_kWorldPlane", m_kWorldPlane));
}
