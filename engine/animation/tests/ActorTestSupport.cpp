/*
 * Builds the scene data that the actor tests run on and the small helpers that read results back.
 * The character constructor makes the node tree first, then the skinned mesh whose vertices and
 * bone offsets are worked out from that tree, so the numbers in the two halves must change
 * together. Sequences find their target by node name, and tags are plain string extra data that
 * can be searched by text.
 */
#include "ActorTestSupport.h"

#include "AnimTestSupport.h"

#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTransformData.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace actortest
{
void Tag(NiObjectNET* pkObject, const char* pcText)
{
    pkObject->AddExtraData(new NiStringExtraData(pcText));
}

// Scans every extra data entry, because one object can carry several tags, as Bip01 does. Entries
// of another class and strings without a value are skipped, and the text must match in full, not
// as a prefix.
bool HasTag(NiObjectNET* pkObject, const char* pcText)
{
    for (uint32_t i = 0; i < pkObject->GetExtraDataCount(); ++i)
    {
        NiStringExtraData* pk = NiDynamicCast(NiStringExtraData, pkObject->GetExtraDataAt(i));
        if (pk && pk->GetValue() && std::strcmp(pk->GetValue(), pcText) == 0)
            return true;
    }
    return false;
}

Character::Character()
{
    // Only the root is held by a smart pointer. The raw node and mesh pointers stay valid through
    // the tree, so they must not be used once the root is released or the child is detached.
    spRoot = new NiNode;
    spRoot->SetName("Lion");
    pkBip = new NiNode;
    pkBip->SetName("Bip01");
    pkSpine = new NiNode;
    pkSpine->SetName("Spine");
    pkSpine->SetTranslate(NiPoint3(0, 0, 1));
    pkHand = new NiNode;
    pkHand->SetName("Hand");
    pkHand->SetTranslate(NiPoint3(1, 0, 0));
    spRoot->AttachChild(pkBip);
    pkBip->AttachChild(pkSpine);
    pkSpine->AttachChild(pkHand);
    Tag(pkBip, "NiBoneLOD#BoneRoot#");
    Tag(pkBip, "NiBoneLOD#Bone#2");
    Tag(pkSpine, "NiBoneLOD#Bone#1");
    Tag(pkHand, "NiBoneLOD#Bone#0");

    // Each vertex lies at the bind position of a bone: (0,0,0) for Bip01, (0,0,1) for Spine and
    // (0,0,1) + (1,0,0) = (1,0,1) for Hand.
    NiPoint3* pkVertices = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 1)};
    uint16_t* pusTriangles = new uint16_t[3]{0, 1, 2};
    pkBody = new NiTriShape(3, pkVertices, nullptr, nullptr, nullptr, 0, 0, 1, pusTriangles);
    pkBody->SetName("Body");
    spRoot->AttachChild(pkBody);

    NiSkinData::SkinBoneData* pkBones = new NiSkinData::SkinBoneData[3];
    pkBones[0].m_pkWeights = new NiSkinData::SkinWeight[1]{{0, 1.0f}};
    pkBones[0].m_usVerts = 1;
    // The offset undoes the bone's bind position, so vertex 1 at (0,0,1) becomes the origin in
    // Spine's space. Moving a node above means changing this as well.
    pkBones[1].m_kSkinToBone.m_Translate = NiPoint3(0, 0, -1);
    // Weights are pairs of vertex index and weight. Vertex 2 takes 0.5 here and 0.5 from the next
    // bone, which adds up to 1.
    pkBones[1].m_pkWeights = new NiSkinData::SkinWeight[2]{{1, 1.0f}, {2, 0.5f}};
    pkBones[1].m_usVerts = 2;
    pkBones[2].m_kSkinToBone.m_Translate = NiPoint3(-1, 0, -1);
    pkBones[2].m_pkWeights = new NiSkinData::SkinWeight[1]{{2, 0.5f}};
    pkBones[2].m_usVerts = 1;
    NiSkinData* pkData = new NiSkinData(3, pkBones, SpatialTransform(), pkVertices);
    NiSkinInstance* pkSkin = new NiSkinInstance;
    pkSkin->SetSkinData(pkData);
    pkSkin->SetRootParent(spRoot);
    // Bone indices must follow the order of the bone data array, since entry i there holds the
    // offset and weights for bone i.
    pkSkin->SetBone(0, pkBip);
    pkSkin->SetBone(1, pkSpine);
    pkSkin->SetBone(2, pkHand);
    pkBody->SetSkinInstance(pkSkin);
    Tag(pkBody, "NiBoneLOD#Skin#0#2#");
}

NiControllerSequencePtr MakeSequence(const char* pcName, float fLength, float fAngle)
{
    NiTransformDataPtr spData = new NiTransformData;
    // The first and last keys share angle 0, so the loop closes without a jump. With length 2 and
    // angle 1 the keys are (0, 0), (1, 1) and (2, 0); the count of 3 must match the list.
    spData->ReplaceRotKeys(
        animtest::MakeRotationKeysZ(AnimationKeys::LINKEY, {{0, 0}, {fLength / 2, fAngle}, {fLength, 0}}), 3,
        AnimationKeys::LINKEY);
    NiTransformInterpolatorPtr spInterp = new NiTransformInterpolator(spData);
    NiControllerSequencePtr sp = new NiControllerSequence(pcName, 2, 0);
    sp->AddInterpolator(spInterp, "Spine", nullptr, "NiTransformController", nullptr, nullptr);
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(fLength);
    sp->SetCycleType(NiControllerSequence::LOOP);

    std::unique_ptr<NiTextKey[]> pkKeys(new NiTextKey[5]);
    // Times rise through the list, and the two keys at 0 keep "start" ahead of "morph:a". The
    // count 5 is repeated in the allocation, the loop and the extra data.
    const std::pair<float, const char*> kKeys[] = {
        {0.0f, "start"}, {0.0f, "morph:a"}, {fLength / 4, "hit"}, {fLength / 2, "morph:b"}, {fLength, "end"}};
    for (uint32_t i = 0; i < 5; ++i)
    {
        pkKeys[i].SetTime(kKeys[i].first);
        pkKeys[i].SetText(kKeys[i].second);
    }
    sp->SetTextKeys(new NiTextKeyExtraData(std::move(pkKeys), 5));
    return sp;
}

// Undoes the half angle of a z rotation: w = cos(a/2) and z = sin(a/2), so atan2 gives a/2. The
// result means something only when the object turns purely about z, and a quaternion of opposite
// sign gives an angle 2 pi away.
float AngleZ(const NiAVObject* pkObject)
{
    Quaternion q;
    q.FromRotation(pkObject->GetRotate());
    return 2.0f * std::atan2(q.z, q.w);
}

bool SaveObjects(const std::string& kPath, std::initializer_list<NiObject*> kObjects)
{
    NifStream kStream;
    for (NiObject* pkObject : kObjects)
        kStream.InsertObject(pkObject);
    return kStream.SaveFile(kPath);
}
} // namespace actortest
