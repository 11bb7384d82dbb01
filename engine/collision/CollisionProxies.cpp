/*
 * Turns naming conventions in a scene tree into collision data, and collision volumes into
 * wireframe nodes that can be drawn. A child node whose name starts with the proxy token carries a
 * shape letter and a propagation letter; its first child's vertices are measured, a volume is
 * fitted to them and moved by the geometry's and the proxy's transforms, and the data is made for
 * the parent node or its sibling geometry. The drawing half reads either finished collision data
 * or the named proxies themselves and attaches meshes to the same tree. The functions share no
 * state but the tree, so order matters: the collision data must be built while the proxies are
 * still attached, and drawing from collision data shows volumes only once they have been built.
 */
#include "engine/collision/CollisionProxies.h"

#include "engine/collision/BoundingVolume.h"
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/UnionVolume.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"

#include <cmath>
#include <memory>

namespace
{
using CD = NiCollisionData;

// First token of a proxy's name, compared exactly and with case. The second token holds the shape
// letter and then the propagation letter: "NDLCD SA" asks for a sphere that always propagates.
const char* const kProxyToken = "NDLCD";
// Name given to the nodes that GatherNoTestObjects creates; the same function compares against it
// so as not to descend into them.
const char* const kNoTestGroup = "NO_TEST_GROUP";

// ---- names and messages ----------------------------------------------------------------------

// The first two tokens of a name (split at blanks and line feeds).
void Tokens(const char* pcName, std::string& rkFirst, std::string& rkSecond)
{
    // Clearing comes before the null check, so a null, empty or blank name gives two empty
    // strings, never leftovers from an earlier call.
    rkFirst.clear();
    rkSecond.clear();
    if (!pcName)
        return;
    std::string* apkToken[2] = {&rkFirst, &rkSecond};
    int iToken = -1;
    bool bInToken = false;
    for (const char* pc = pcName; *pc; ++pc)
    {
        const bool bSeparator = *pc == ' ' || *pc == '\n';
        if (bSeparator)
        {
            bInToken = false;
            continue;
        }
        // A token starts at the first character after a separator. iToken goes from -1 to 0 to 1,
        // and the start of a third token returns before anything is written past the two slots:
        // "NDLCD SA left" gives "NDLCD" and "SA". Tabs are not separators and stay inside a token.
        if (!bInToken)
        {
            bInToken = true;
            if (++iToken >= 2)
                return;
        }
        apkToken[iToken]->push_back(*pc);
    }
}

std::string NameOf(const NiAVObject* pkObject)
{
    const char* pcName = pkObject ? pkObject->GetName() : nullptr;
    return pcName ? pcName : "<<No Name>>";
}

void Log(ProxyMessageLog* pkLog, const std::string& kMessage, const NiAVObject* pkObject)
{
    // Messages go to the front, so the newest one is read first. A null log drops the message,
    // which lets callers measure a proxy silently.
    if (pkLog)
        pkLog->push_front(kMessage + "    Object:: " + NameOf(pkObject) + " \n");
}

void LogUnion(ProxyMessageLog* pkLog, const std::string& kMessage, const NiAVObject* pkUnion,
              const NiAVObject* pkChild)
{
    if (pkLog)
    {
        pkLog->push_front(kMessage + "   Union:: " + NameOf(pkUnion) +
                          "    Object:: " + NameOf(pkChild) + " \n");
    }
}

// Case matters. On an unknown letter reMode stays unwritten, so the caller must supply its own
// fallback before using it.
bool PropagationFromLetter(char c, int32_t& reMode)
{
    switch (c)
    {
    case 'S':
        reMode = CD::PROPAGATE_ON_SUCCESS;
        return true;
    case 'F':
        reMode = CD::PROPAGATE_ON_FAILURE;
        return true;
    case 'A':
        reMode = CD::PROPAGATE_ALWAYS;
        return true;
    case 'N':
        reMode = CD::PROPAGATE_NEVER;
        return true;
    default:
        return false;
    }
}

// The volume moved by a transform (as a world volume of itself).
void MoveVolume(BoundingVolume& kVolume, const SpatialTransform& kTransform)
{
    // The volume is both source and target of the update, so a clone serves as the model. Without
    // it, parts already moved could be read again as input. The clone is freed on return.
    std::unique_ptr<BoundingVolume> spModel(kVolume.Clone());
    kVolume.UpdateWorldData(*spModel, kTransform);
}

NiTriBasedGeom* FirstGeometry(NiNode* pkProxy)
{
    // Only child 0 counts as the proxy's geometry. A first child of another kind gives null even
    // if a later child would fit.
    NiAVObject* pkChild = pkProxy ? pkProxy->GetChildAt(0) : nullptr;
    return NiDynamicCast(NiTriBasedGeom, pkChild);
}

// A volume of a simple shape letter built from a proxy; null for other letters.
BoundingVolume* SimpleVolume(char cShape, NiNode* pkProxy, ProxyMessageLog* pkLog)
{
    // The builders return a new volume even when the proxy has no usable geometry, so null from
    // here means an unknown letter and not a failed measurement. The caller takes over the raw
    // pointer.
    switch (cShape)
    {
    case 'S':
        return SphereFromProxy(pkProxy, pkLog);
    case 'C':
        return CapsuleFromProxy(pkProxy, pkLog);
    case 'B':
        return BoxFromProxy(pkProxy, pkLog);
    case 'H':
        return HalfSpaceFromProxy(pkProxy, pkLog);
    default:
        return nullptr;
    }
}

UnionVolume* UnionAtDepth(NiNode* pkUnion, ProxyMessageLog* pkLog, uint32_t uiDepth);
} // namespace

std::string FirstNameToken(const char* pcName)
{
    std::string kFirst, kSecond;
    Tokens(pcName, kFirst, kSecond);
    return kFirst;
}

// ---- measuring proxies -------------------------------------------------------------------------

bool MeasureProxyGeometry(NiNode* pkProxy, NiPoint3& rkCenter, NiPoint3& rkHalfExtents,
                          int aiOrder[3], ProxyMessageLog* pkLog)
{
    // Finds the box around the first child's vertices in that geometry's own space; no transform
    // is applied here, so callers must move the fitted volume afterwards.
    const NiTriBasedGeom* pkGeometry = FirstGeometry(pkProxy);
    const NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    if (!pkData || !pkData->GetVertices() || pkData->GetVertexCount() == 0)
    {
        // The outputs are filled on failure too, with a zero size and a valid axis order, because
        // the volume builders ignore the return value and index with aiOrder at once.
        rkCenter = NiPoint3::ZERO;
        rkHalfExtents = NiPoint3::ZERO;
        aiOrder[0] = 0;
        aiOrder[1] = 1;
        aiOrder[2] = 2;
        Log(pkLog,
            "ERROR:  An ABV node has been set up incorrectly.  It should have only its own ABV "
            "geometry beneath it and no other children.  Object: ",
            pkProxy);
        return false;
    }
    const NiPoint3* pkVertex = pkData->GetVertices();
    // Seeding with vertex 0 needs at least one vertex, which the check above ensures; the loop can
    // then start at 1.
    NiPoint3 kMin = pkVertex[0], kMax = pkVertex[0];
    for (uint16_t i = 1; i < pkData->GetVertexCount(); ++i)
    {
        const NiPoint3& p = pkVertex[i];
        kMin.x = p.x < kMin.x ? p.x : kMin.x;
        kMin.y = p.y < kMin.y ? p.y : kMin.y;
        kMin.z = p.z < kMin.z ? p.z : kMin.z;
        kMax.x = p.x > kMax.x ? p.x : kMax.x;
        kMax.y = p.y > kMax.y ? p.y : kMax.y;
        kMax.z = p.z > kMax.z ? p.z : kMax.z;
    }
    // Half extents are measured from the middle and so are not negative: x values from -1 to 3
    // give centre 1 and half extent 2.
    rkCenter = (kMin + kMax) * 0.5f;
    rkHalfExtents = kMax - rkCenter;
    // Sorts the axis indices from longest to shortest. Half extents (4, 1, 2) take the first
    // branch and give 0, 2, 1. The comparisons are strict, so ties fall through to later branches:
    // a cube ends in the last one with 2, 1, 0.
    const float x = rkHalfExtents.x, y = rkHalfExtents.y, z = rkHalfExtents.z;
    int aiResult[3];
    if (x > y && x > z)
    {
        aiResult[0] = 0;
        aiResult[1] = y > z ? 1 : 2;
        aiResult[2] = y > z ? 2 : 1;
    }
    else if (x > y)
    {
        aiResult[0] = 2;
        aiResult[1] = 0;
        aiResult[2] = 1;
    }
    else if (y > z)
    {
        aiResult[0] = 1;
        aiResult[1] = x > z ? 0 : 2;
        aiResult[2] = x > z ? 2 : 0;
    }
    else
    {
        aiResult[0] = 2;
        aiResult[1] = 1;
        aiResult[2] = 0;
    }
    for (int i = 0; i < 3; ++i)
        aiOrder[i] = aiResult[i];
    return true;
}

namespace
{
// The index comes from the measured axis order and must be 0, 1 or 2; other values would read z.
float Component(const NiPoint3& k, int i)
{
    return i == 0 ? k.x : (i == 1 ? k.y : k.z);
}

NiPoint3 UnitAxis(int i)
{
    return i == 0 ? NiPoint3::UNIT_X : (i == 1 ? NiPoint3::UNIT_Y : NiPoint3::UNIT_Z);
}
} // namespace

SphereVolume* SphereFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog)
{
    NiPoint3 c, e;
    int o[3];
    MeasureProxyGeometry(pkProxy, c, e, o, pkLog);
    // The longest half extent becomes the radius, so half extents (1, 2, 3) give a sphere of
    // radius 3. With no geometry it is a sphere of radius 0 at the origin.
    return new SphereVolume(Component(e, o[0]), c);
}

CapsuleVolume* CapsuleFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog)
{
    NiPoint3 c, e;
    int o[3];
    MeasureProxyGeometry(pkProxy, c, e, o, pkLog);
    // The middle half extent is passed first, the longest second, and the longest axis gives the
    // direction. Half extents (1, 1, 3) order as 2, 1, 0 and so pass 1 and 3 along z.
    return new CapsuleVolume(Component(e, o[1]), Component(e, o[0]), c, UnitAxis(o[0]));
}

BoxVolume* BoxFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog)
{
    NiPoint3 c, e;
    int o[3];
    MeasureProxyGeometry(pkProxy, c, e, o, pkLog);
    // The extents stay in x, y, z order to match the three unit axes, so the sorted order is not
    // needed. Any tilt comes later from the transforms.
    return new BoxVolume(e, c, NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z);
}

HalfSpaceVolume* HalfSpaceFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog)
{
    NiPoint3 c, e;
    int o[3];
    MeasureProxyGeometry(pkProxy, c, e, o, pkLog);
    // The thinnest axis is taken as the plane's normal, pointing to its negative side. A flat
    // plate with half extents (5, 5, 0.1) orders as 1, 0, 2 and gets the normal -z, which the
    // geometry's rotation then turns.
    return new HalfSpaceVolume(c, -UnitAxis(o[2]));
}

void ApplyProxyGeometryTransform(NiNode* pkProxy, BoundingVolume* pkVolume)
{
    // Applies only the geometry's own transform, in place. The proxy node's transform is a
    // separate, later step for the caller; a missing geometry or volume makes this a no-op.
    NiTriBasedGeom* pkGeometry = FirstGeometry(pkProxy);
    if (pkGeometry && pkVolume)
        MoveVolume(*pkVolume, pkGeometry->GetLocalTransform());
}

namespace
{
UnionVolume* UnionAtDepth(NiNode* pkUnion, ProxyMessageLog* pkLog, uint32_t uiDepth)
{
    // The union is returned even if no child qualifies, so callers get an empty volume rather than
    // null.
    UnionVolume* pkResult = new UnionVolume;
    const uint32_t uiCount = pkUnion->GetChildCount();
    if (uiCount == 0)
        Log(pkLog, "ERROR: The ABV Union has NO CHILDREN : ", pkUnion);

    uint32_t uiBuilt = 0;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        NiAVObject* pkChild = pkUnion->GetChildAt(i);
        // Triangle shapes and unnamed children are passed over without a message; they may simply
        // be the geometry of the node.
        if (!pkChild || NiIsKindOf(NiTriShape, pkChild) || !pkChild->GetName())
            continue;
        std::string kFirst, kSecond;
        Tokens(pkChild->GetName(), kFirst, kSecond);
        // This branch only adds a more specific message. There is no continue because the next
        // test rejects the same name, logs its own message and skips the child.
        if (kFirst == "__VAV_MultiMtl_Node")
        {
            LogUnion(pkLog,
                     "ERROR: The ABV Union should NOT have a child named <__VAV_MultiMtl_Node>",
                     pkUnion, pkChild);
        }
        if (kFirst != kProxyToken)
        {
            LogUnion(pkLog, "ERROR: The ABV Union should NOT have NON ABV children", pkUnion,
                     pkChild);
            continue;
        }
        int32_t eIgnored;
        // The second token must have exactly two characters here, while BuildCollisionFromNames
        // accepts longer ones. The propagation letter is checked for validity only; its value is
        // dropped, since the propagation mode belongs to the collision data and not to a volume
        // inside a union.
        if (kSecond.size() != 2 || !PropagationFromLetter(kSecond[1], eIgnored))
        {
            LogUnion(pkLog, "ERROR: The ABV Union, the ABV child's name has an invalid format",
                     pkUnion, pkChild);
            continue;
        }
        NiNode* pkProxy = NiDynamicCast(NiNode, pkChild);
        if (!pkProxy)
        {
            LogUnion(pkLog, "ERROR: The ABV Union, the child ABV must be an NiNode", pkUnion,
                     pkChild);
            continue;
        }
        BoundingVolume* pkVolume = nullptr;
        // A nested union at the depth limit matches neither branch and leaves pkVolume null, so it
        // is reported and skipped below like an unknown letter. This bounds the recursion: with a
        // limit of 4, for example, depths 0 to 3 are built.
        if (kSecond[0] == 'U' && uiDepth + 1 < BoundingVolume::MAX_UNION_DEPTH)
            pkVolume = UnionAtDepth(pkProxy, pkLog, uiDepth + 1);
        else if (kSecond[0] != 'U')
            pkVolume = SimpleVolume(kSecond[0], pkProxy, pkLog);
        if (!pkVolume)
        {
            LogUnion(pkLog,
                     "ERROR: The ABV Union should only have ABV children of a simple shape; "
                     "(S)phere,(C)Apsule,(B)ox,(U)nion,(H)alfspace  :",
                     pkUnion, pkChild);
            continue;
        }
        // The proxy's transform with its geometry's, part by part.
        SpatialTransform kMove = pkProxy->GetLocalTransform();
        if (const NiAVObject* pkFirst = pkProxy->GetChildAt(0))
        {
            const SpatialTransform& kInner = pkFirst->GetLocalTransform();
            // Rotations and scales multiply, but translations are simply added, so the outer
            // rotation and scale do not act on the inner offset: (1, 0, 0) and (0, 2, 0) give (1,
            // 2, 0).
            kMove = SpatialTransform(kMove.m_Rotate * kInner.m_Rotate,
                                     kMove.m_Translate + kInner.m_Translate,
                                     kMove.m_fScale * kInner.m_fScale);
        }
        MoveVolume(*pkVolume, kMove);
        // The raw pointer is left to the union from here on. The volume has to be moved before
        // this, while it is still handled on its own.
        pkResult->AddChild(pkVolume);
        ++uiBuilt;
    }
    // Counts accepted volumes, not children. A node with no children at all therefore logs both
    // the earlier message and this one, while a single volume is only a warning.
    if (uiBuilt == 0)
        Log(pkLog, "ERROR: The ABV Union has NO ABV children : ", pkUnion);
    else if (uiBuilt == 1)
        Log(pkLog, "WARNING:: The ABV Union has only 1 ABV child : ", pkUnion);
    // The union node's own transform is applied last, over all the collected volumes, and callers
    // must not apply it again. BuildCollisionFromNames leaves unions out of its transform step for
    // this reason.
    MoveVolume(*pkResult, pkUnion->GetLocalTransform());
    return pkResult;
}
} // namespace

UnionVolume* UnionFromProxy(NiNode* pkProxy, ProxyMessageLog* pkLog)
{
    // Depth 0 is the outermost union. A null proxy gives an empty union, so the result can be used
    // without a null check.
    return pkProxy ? UnionAtDepth(pkProxy, pkLog, 0) : new UnionVolume;
}

// ---- collision data from names -----------------------------------------------------------------

void BuildCollisionFromNames(NiAVObject* pkObject, ProxyMessageLog* pkLog)
{
    NiNode* pkNode = NiDynamicCast(NiNode, pkObject);
    if (!pkNode)
        return;
    // The proxies are the children, but what they describe is this node. With several valid
    // proxies below one node, each pass makes its own collision data.
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
    {
        NiAVObject* pkChild = pkNode->GetChildAt(i);
        // The shortest complete name, "NDLCD SA", has 8 characters (5 + 1 + 2), so anything up to
        // 7 is skipped without a message. "NDLCD  S" with two blanks has 8 and reaches the error
        // for a short second token below.
        if (!pkChild || !pkChild->GetName() || std::string(pkChild->GetName()).size() <= 7)
            continue;
        std::string kFirst, kSecond;
        Tokens(pkChild->GetName(), kFirst, kSecond);
        if (kFirst != kProxyToken)
            continue;
        if (kSecond.size() < 2)
        {
            Log(pkLog, "ERROR: Incorrect ABV Name: Missing Collision Shape and Propagation Mode: ",
                pkChild);
            continue;
        }
        NiNode* pkProxy = NiDynamicCast(NiNode, pkChild);
        if (!pkProxy)
        {
            Log(pkLog, "ERROR: The ABV Proxy Object MUST be an NiNode: ", pkChild);
            continue;
        }

        // Made with the parent node, not the proxy, as its object. The smart pointer keeps the
        // data alive through this pass, also when the node's own link to it is cleared further
        // down.
        NiCollisionDataPtr spData = new NiCollisionData(pkNode);
        const char cShape = kSecond[0];
        BoundingVolume* pkVolume = nullptr;
        // Only the volume shapes set pkVolume. T, O, W and N choose a mode and leave it null, so
        // the transform and volume steps below do not run for them.
        switch (cShape)
        {
        case 'S':
        case 'C':
        case 'B':
        case 'H':
            pkVolume = SimpleVolume(cShape, pkProxy, pkLog);
            spData->SetCollisionMode(CD::USE_ABV);
            break;
        case 'U':
            pkVolume = UnionFromProxy(pkProxy, pkLog);
            spData->SetCollisionMode(CD::USE_ABV);
            break;
        case 'T':
            spData->SetCollisionMode(CD::USE_TRI);
            break;
        case 'O':
            spData->SetCollisionMode(CD::USE_OBB);
            break;
        case 'W':
            spData->SetCollisionMode(CD::USE_NIBOUND);
            break;
        case 'N':
            spData->SetCollisionMode(CD::NOTEST);
            break;
        default:
            spData->SetCollisionMode(CD::NOTEST);
            Log(pkLog,
                "ERROR: Invalid ABV Shape: (S,C,B, U, H, T, O, W or N) On Object: ", pkChild);
            // Continues the loop over the children, not the switch, so for an unknown shape the
            // propagation letter is not read and no volume is set.
            continue;
        }

        int32_t ePropagation;
        if (!PropagationFromLetter(kSecond[1], ePropagation))
        {
            // Unlike a union's child, which is rejected for a bad propagation letter, the proxy is
            // kept here and falls back to not propagating.
            ePropagation = CD::PROPAGATE_NEVER;
            Log(pkLog, "ERROR: Invalid ABV Propagation Mode (A,N,S or F) On Object:", pkChild);
        }
        spData->SetPropagationMode(ePropagation);

        if (pkVolume)
        {
            // The transforms go from inner to outer: first the geometry's, then the proxy's.
            // Swapping them would change the result whenever the proxy rotates or scales. A union
            // has already moved itself and its children, so a second move would place it twice.
            if (cShape != 'U')
            {
                ApplyProxyGeometryTransform(pkProxy, pkVolume);
                MoveVolume(*pkVolume, pkProxy->GetLocalTransform());
            }
            spData->SetModelABV(pkVolume);
        }
        if (cShape == 'O' || cShape == 'T')
        {
            // The data goes to the sibling triangle geometry (the last of several holds it).
            for (uint32_t j = 0; j < pkNode->GetChildCount(); ++j)
            {
                NiAVObject* pkSibling = pkNode->GetChildAt(j);
                if (pkSibling && pkSibling != pkChild && NiIsKindOf(NiTriBasedGeom, pkSibling))
                    pkSibling->SetCollisionObject(spData);
            }
            // The triangles or the box of the geometry are to be tested, not the node, so the
            // node's own link is cleared. spData still holds the data at this point; without a
            // geometry sibling it goes away at the end of the pass.
            pkNode->SetCollisionObject(nullptr);
        }
    }
    // The recursion starts only after every proxy of this level is handled. It enters the proxies
    // as well, and children that are not nodes return at once.
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        BuildCollisionFromNames(pkNode->GetChildAt(i), pkLog);
}

// ---- gathering untested objects ----------------------------------------------------------------

void GatherNoTestObjects(NiNode* pkNode)
{
    if (!pkNode)
        return;
    // Only nodes qualify; geometry with the NOTEST mode stays where it is, as do nodes without
    // collision data.
    auto IsNoTestNode = [](NiAVObject* pkChild)
    {
        const CD* pkData = CD::Of(pkChild);
        return NiIsKindOf(NiNode, pkChild) && pkData && pkData->GetCollisionMode() == CD::NOTEST;
    };
    uint32_t uiCount = 0;
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        uiCount += IsNoTestNode(pkNode->GetChildAt(i)) ? 1 : 0;
    // Counting first keeps the tree unchanged when there is nothing to gain: a single untested
    // node would only end up below one more node.
    if (uiCount >= 2)
    {
        NiNodePtr spGroup = new NiNode;
        NiCollisionData* pkGroupData = new NiCollisionData(spGroup);
        pkGroupData->SetCollisionMode(CD::NOTEST);
        // The group itself is not tested but always passes the walk on, so that what lies below
        // the gathered nodes can still be reached.
        pkGroupData->SetPropagationMode(CD::PROPAGATE_ALWAYS);
        // The index moves on after a detach, so the loop relies on DetachChild leaving the
        // remaining children at their indices.
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        {
            NiAVObject* pkChild = pkNode->GetChildAt(i);
            if (!IsNoTestNode(pkChild))
                continue;
            // The smart pointer holds the child while it has no parent; between the detach and the
            // attach it may be the only reference.
            NiAVObjectPtr spChild = pkNode->DetachChild(pkChild);
            // The group's data now stands for all its members, so their own NOTEST data, including
            // its propagation mode, is dropped.
            spChild->SetCollisionObject(nullptr);
            spGroup->AttachChild(spChild);
        }
        spGroup->SetName(kNoTestGroup);
        // Attached only after the loop. The group is itself a node with NOTEST data, so attached
        // earlier it could be picked up and moved into itself.
        pkNode->AttachChild(spGroup);
    }
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
    {
        NiNode* pkChild = NiDynamicCast(NiNode, pkNode->GetChildAt(i));
        // Groups are not entered, so untested nodes below the gathered ones stay as they are. The
        // whole name is compared, not only its first token.
        if (!pkChild || (pkChild->GetName() && std::string(pkChild->GetName()) == kNoTestGroup))
            continue;
        GatherNoTestObjects(pkChild);
    }
}

// ---- names
// ---------------------------------------------------------------------------------------

void DetachNodesByNameToken(NiAVObject* pkObject, const std::string& kToken)
{
    if (!pkObject)
        return;
    if (pkObject->GetName() && FirstNameToken(pkObject->GetName()) == kToken)
    {
        // Takes the whole subtree off, and the parent may have held the last reference, so
        // pkObject must not be touched afterwards. A matching root without a parent stays in
        // place, and its children are not searched.
        if (NiNode* pkParent = pkObject->GetParent())
            pkParent->DetachChild(pkObject);
        return;
    }
    NiNode* pkNode = NiDynamicCast(NiNode, pkObject);
    if (!pkNode)
        return;
    // The count is read anew on each pass, but the index still moves on after a child has detached
    // itself, so this too relies on the other children keeping their indices.
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        DetachNodesByNameToken(pkNode->GetChildAt(i), kToken);
}

NiAVObject* FindByNameToken(NiAVObject* pkObject, const std::string& kToken)
{
    if (!pkObject)
        return nullptr;
    // A match on the object itself wins, and nothing below it is searched.
    if (pkObject->GetName() && FirstNameToken(pkObject->GetName()) == kToken)
        return pkObject;
    NiAVObject* pkFound = nullptr;
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
    {
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        {
            // No early exit: a later child's match replaces an earlier one, so with matches below
            // the first and the third child the one from the third is returned.
            if (NiAVObject* pkMatch = FindByNameToken(pkNode->GetChildAt(i), kToken))
                pkFound = pkMatch;
        }
    }
    return pkFound;
}

namespace
{
// Visits an object before its children, in child order. The functor is passed on as one and the
// same object, so captured counters add up over the whole subtree. It must not detach what it
// visits, since the object is used again after the call.
template <class F> void VisitSubtree(NiAVObject* pkObject, F&& fnVisit)
{
    if (!pkObject)
        return;
    fnVisit(pkObject);
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
    {
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            VisitSubtree(pkNode->GetChildAt(i), fnVisit);
    }
}
} // namespace

void CountByName(NiAVObject* pkObject, const std::string& kName, uint32_t& ruiCount)
{
    // Compares the whole name, not the first token. ruiCount is added to and not reset, so the
    // caller sets the start value and can sum over several trees.
    VisitSubtree(pkObject,
                 [&](NiAVObject* pk)
                 {
                     if (pk->GetName() && kName == pk->GetName())
                         ++ruiCount;
                 });
}

void CollectByName(NiAVObject* pkObject, const std::string& kName,
                   std::vector<NiAVObject*>& rkObjects, uint32_t& ruiCount)
{
    // Appends to the list and adds to the count without clearing either; the two agree only if the
    // caller starts with both empty. The raw pointers hold no reference, so they are good only
    // while the tree keeps the objects.
    VisitSubtree(pkObject,
                 [&](NiAVObject* pk)
                 {
                     if (pk->GetName() && kName == pk->GetName())
                     {
                         rkObjects.push_back(pk);
                         ++ruiCount;
                     }
                 });
}

// ---- drawable proxies
// ----------------------------------------------------------------------------

namespace
{
NiTriShape* MakeMesh(const std::vector<NiPoint3>& kPoints, const std::vector<uint16_t>& kList)
{
    // Both arrays are handed to the shape and not freed here. Counts and indices are 16 bits wide;
    // the largest mesh built in this code is the sphere with 72 vertices. kList must hold whole
    // triples.
    NiPoint3* pkVertex = new NiPoint3[kPoints.size()];
    for (size_t i = 0; i < kPoints.size(); ++i)
        pkVertex[i] = kPoints[i];
    uint16_t* pusList = new uint16_t[kList.size()];
    for (size_t i = 0; i < kList.size(); ++i)
        pusList[i] = kList[i];
    return new NiTriShape(static_cast<uint16_t>(kPoints.size()), pkVertex, nullptr, nullptr,
                          nullptr, 0, 0, static_cast<uint16_t>(kList.size() / 3), pusList);
}

// The perpendicular of a unit vector used to lay out the capsule and half-space meshes.
NiPoint3 Perpendicular(const NiPoint3& n)
{
    NiPoint3 kP = (NiAbs(n.x) >= NiAbs(n.y) && NiAbs(n.x) >= NiAbs(n.z)) ? NiPoint3(-n.y, n.x, n.z)
                                                                         : NiPoint3(n.x, n.z, -n.y);
    kP.Normalize();
    return kP;
}

// Starts from an icosahedron and splits each of its 20 faces into four, giving 80 triangles. Edge
// midpoints are not shared between neighbouring faces, so there are 12 + 20 * 3 = 72 vertices.
NiTriShape* SphereMesh(const NiPoint3& kCenter, float fRadius, float fScale)
{
    const float phi = 1.618034f;
    NiPoint3 akIco[12] = {NiPoint3(-1, phi, 0),  NiPoint3(1, phi, 0),   NiPoint3(-1, -phi, 0),
                          NiPoint3(1, -phi, 0),  NiPoint3(0, -1, phi),  NiPoint3(0, 1, phi),
                          NiPoint3(0, -1, -phi), NiPoint3(0, 1, -phi),  NiPoint3(phi, 0, -1),
                          NiPoint3(phi, 0, 1),   NiPoint3(-phi, 0, -1), NiPoint3(-phi, 0, 1)};
    static const uint16_t s_ausFaces[20][3] = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    std::vector<NiPoint3> kUnit;
    for (NiPoint3& k : akIco)
    {
        k.Normalize();
        kUnit.push_back(k);
    }
    std::vector<uint16_t> kList;
    for (const auto& ausFace : s_ausFaces)
    {
        const uint16_t a = ausFace[0], b = ausFace[1], c = ausFace[2];
        // Read before the midpoints are pushed, so it is the index of the first one: 12, 13 and 14
        // for the first face, 15 to 17 for the next.
        const uint16_t usBase = static_cast<uint16_t>(kUnit.size());
        const uint16_t aausEdge[3][2] = {{a, b}, {b, c}, {c, a}};
        for (const auto& ausEdge : aausEdge)
        {
            NiPoint3 kMid = (kUnit[ausEdge[0]] + kUnit[ausEdge[1]]) * 0.5f;
            // The middle of an edge lies inside the unit sphere; normalizing pushes it out to the
            // surface, which is what makes the split mesh rounder.
            kMid.Normalize();
            kUnit.push_back(kMid);
        }
        const uint16_t ab = usBase, bc = static_cast<uint16_t>(usBase + 1),
                       ca = static_cast<uint16_t>(usBase + 2);
        // Three corner triangles and the middle one, all wound the same way as the face they
        // replace.
        kList.insert(kList.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    std::vector<NiPoint3> kPoints;
    // The extra 1.05 draws the mesh slightly outside the volume, so it does not coincide with a
    // surface of the same radius: radius 2 at scale 1 is drawn at 2.1.
    for (const NiPoint3& k : kUnit)
        kPoints.push_back(kCenter + k * (1.05f * fScale * fRadius));
    return MakeMesh(kPoints, kList);
}

NiTriShape* BoxMesh(const BoxShape& kBox, float s)
{
    // Corners 0 to 3 lie on the negative side of the third axis and 4 to 7 on the positive side,
    // in the same order around it. The index list below depends on this order.
    static const float s_afSign[8][3] = {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1},
                                         {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}};
    std::vector<NiPoint3> kPoints;
    for (const auto& afSign : s_afSign)
    {
        NiPoint3 k = kBox.m_kCenter;
        // The scale stretches the extents only, so the box grows about its centre. There is no
        // extra 1.05 as in the sphere: extent 2 at scale 1.5 puts a corner 3 units along that
        // axis.
        for (int i = 0; i < 3; ++i)
            k += kBox.m_akAxis[i] * (afSign[i] * s * kBox.m_afExtent[i]);
        kPoints.push_back(k);
    }
    return MakeMesh(kPoints, {3, 2, 1, 3, 1, 0, 0, 1, 5, 0, 5, 4, 4, 5, 6, 4, 6, 7,
                              7, 6, 2, 7, 2, 3, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3});
}

NiTriShape* CapsuleMesh(const CapsuleVolume& kCapsule, float fScale)
{
    const NiPoint3& o = kCapsule.GetSegment().m_kOrigin;
    const NiPoint3& d = kCapsule.GetSegment().m_kDirection;
    const float k = 1.05f * fScale;
    const float r = k * kCapsule.GetRadius();
    // A segment of zero length has no direction to normalize, so it is drawn as a sphere about its
    // origin.
    if (d == NiPoint3::ZERO)
        return SphereMesh(o, r, fScale);
    NiPoint3 u = d;
    u.Normalize();
    const NiPoint3 P = o - (d + u * r) * (k - 1.0f);
    const NiPoint3 Q = o + d * k;
    const NiPoint3 p = Perpendicular(u);
    const NiPoint3 w = p.Cross(u);
    const float fRoot2 = std::sqrt(2.0f);
    // Four rings of 16 points, at 0, 16, 32 and 48, followed by the two tips at 64 and 65. The
    // middle rings sit at P and Q, and the outer ones lie on the rounded ends.
    std::vector<NiPoint3> kPoints(66);
    for (int i = 0; i < 16; ++i)
    {
        const float fTheta = static_cast<float>(i) * 3.14159265f / 8.0f;
        const NiPoint3 q = (w * std::cos(fTheta) + p * std::sin(fTheta)) * r;
        // Moving r / sqrt(2) outwards with a ring radius of r / sqrt(2) puts the point at distance
        // r from P, so this ring lies on the end's half sphere, midway between the equator and the
        // tip. The last ring does the same beyond Q.
        kPoints[i] = P - u * (r / fRoot2) + q * (1.0f / fRoot2);
        kPoints[16 + i] = P + q;
        kPoints[32 + i] = Q + q;
        kPoints[48 + i] = Q + u * (r / fRoot2) + q * (1.0f / fRoot2);
    }
    kPoints[64] = P - u * r;
    kPoints[65] = Q + u * r;
    std::vector<uint16_t> kList;
    // Each pass makes one strip from tip to tip: three quads of two triangles between the rings
    // and one triangle at each tip. It stops at 15 because i + 1 would run into the next ring
    // there.
    for (uint16_t i = 0; i < 15; ++i)
    {
        kList.insert(kList.end(), {i,
                                   uint16_t(i + 1),
                                   uint16_t(i + 17),
                                   i,
                                   uint16_t(i + 17),
                                   uint16_t(i + 16),
                                   uint16_t(i + 16),
                                   uint16_t(i + 17),
                                   uint16_t(i + 33),
                                   uint16_t(i + 16),
                                   uint16_t(i + 33),
                                   uint16_t(i + 32),
                                   uint16_t(i + 32),
                                   uint16_t(i + 33),
                                   uint16_t(i + 49),
                                   uint16_t(i + 32),
                                   uint16_t(i + 49),
                                   uint16_t(i + 48),
                                   uint16_t(i + 1),
                                   i,
                                   64,
                                   uint16_t(i + 48),
                                   uint16_t(i + 49),
                                   65});
    }
    // The closing strip joins point 15 of each ring back to its point 0. It brings the total to 16
    // strips of 8 triangles, 128 in all.
    kList.insert(kList.end(), {15, 0,  16, 15, 16, 31, 31, 16, 32, 31, 32, 47,
                               47, 32, 48, 47, 48, 63, 0,  15, 64, 63, 48, 65});
    return MakeMesh(kPoints, kList);
}

NiTriShape* HalfSpaceMesh(const HalfSpaceVolume& kHalfSpace, float fScale,
                          const NiAVObject* pkSceneObject)
{
    const NiPoint3& c = kHalfSpace.GetPoint();
    const NiPoint3& n = kHalfSpace.GetPlane().m_Normal;
    // A half-space has no size of its own, so the drawn patch takes the world bound radius of the
    // scene object, or 1 without one. A bound of radius 0 collapses the mesh to a point.
    const float R = pkSceneObject ? pkSceneObject->GetWorldBound().m_fRadius : 1.0f;
    const NiPoint3 U = Perpendicular(n) * R;
    const NiPoint3 W = U.Cross(n);
    // Shifts the patch along the normal by the scale: none at 1, and with scale 1.1 and R = 10 by
    // 0.5 against the normal.
    const NiPoint3 h = n * ((1.0f - fScale) * (R * 0.5f));
    const NiPoint3 l = n * (R * 0.5f);
    const NiPoint3 W5 = W * 0.05f, U5 = U * 0.05f;
    // Points 0 to 3 are the patch. Points 4 to 7 form a square 5 percent its size at the centre,
    // and 8 to 11 repeat that square at R / 2 along the normal.
    const std::vector<NiPoint3> kPoints = {c + W + U + h,   c + W - U + h,   c - W - U + h,
                                           c - W + U + h,   c + W5 + U5 + h, c + W5 - U5 + h,
                                           c - W5 - U5 + h, c - W5 + U5 + h, c + W5 + U5 + l,
                                           c + W5 - U5 + l, c - W5 - U5 + l, c - W5 + U5 + l};
    // Two triangles for the patch, then two narrow strips that cross along the diagonals of the
    // small square and stand up on the side the normal points to.
    return MakeMesh(kPoints, {0, 3, 1, 3, 2, 1, 8, 10, 4, 10, 6, 4, 9, 11, 5, 11, 7, 5});
}

// The meshes of a union's children attached to the node; nested unions get nodes of their
// own.
void AttachUnionMeshes(NiNode& kNode, const UnionVolume& kUnion, float fScale, uint32_t uiDepth)
{
    for (uint32_t i = 0; i < kUnion.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChild = kUnion.GetChild(i);
        if (!pkChild)
            continue;
        switch (pkChild->Type())
        {
        case BoundingVolume::SPHERE_BV:
        {
            const SphereVolume& kSphere = static_cast<const SphereVolume&>(*pkChild);
            kNode.AttachChild(SphereMesh(kSphere.GetCenter(), kSphere.GetRadius(), fScale));
            break;
        }
        case BoundingVolume::BOX_BV:
            kNode.AttachChild(BoxMesh(static_cast<const BoxVolume&>(*pkChild).GetBox(), fScale));
            break;
        case BoundingVolume::CAPSULE_BV:
            kNode.AttachChild(CapsuleMesh(static_cast<const CapsuleVolume&>(*pkChild), fScale));
            break;
        case BoundingVolume::UNION_BV:
            // The same depth limit as when unions are built from proxies; a union nested deeper
            // adds neither a mesh nor an empty node.
            if (uiDepth + 1 < BoundingVolume::MAX_UNION_DEPTH)
            {
                // The inner node keeps its default transform, because the volumes in a union
                // already hold their moved positions. It only groups the meshes.
                NiNode* pkInner = new NiNode;
                AttachUnionMeshes(*pkInner, static_cast<const UnionVolume&>(*pkChild), fScale,
                                  uiDepth + 1);
                kNode.AttachChild(pkInner);
            }
            break;
        // Half-space children land here and get no mesh; only a half-space passed directly to
        // CreateDrawableBoundingVolume is drawn.
        default:
            break;
        }
    }
}
} // namespace

NiNode* CreateDrawableBoundingVolume(const BoundingVolume& kVolume, const NiColor& kColor,
                                     float fScale, NiAVObject* pkSceneObject)
{
    NiNode* pkNode = new NiNode;
    // The drawn node carries its own collision data with no test and no propagation, which keeps
    // the meshes out of the collision walk.
    NiCollisionData* pkData = new NiCollisionData(pkNode);
    pkData->SetCollisionMode(CD::NOTEST);
    pkData->SetPropagationMode(CD::PROPAGATE_NEVER);

    switch (kVolume.Type())
    {
    case BoundingVolume::SPHERE_BV:
    {
        const SphereVolume& kSphere = static_cast<const SphereVolume&>(kVolume);
        pkNode->AttachChild(SphereMesh(kSphere.GetCenter(), kSphere.GetRadius(), fScale));
        break;
    }
    case BoundingVolume::BOX_BV:
        pkNode->AttachChild(BoxMesh(static_cast<const BoxVolume&>(kVolume).GetBox(), fScale));
        break;
    case BoundingVolume::CAPSULE_BV:
        pkNode->AttachChild(CapsuleMesh(static_cast<const CapsuleVolume&>(kVolume), fScale));
        break;
    case BoundingVolume::HALFSPACE_BV:
        pkNode->AttachChild(
            HalfSpaceMesh(static_cast<const HalfSpaceVolume&>(kVolume), fScale, pkSceneObject));
        break;
    case BoundingVolume::UNION_BV:
        AttachUnionMeshes(*pkNode, static_cast<const UnionVolume&>(kVolume), fScale, 0);
        break;
    default:
    {
        // Nothing else refers to the new node yet, so a smart pointer takes it and releases it on
        // leaving the block. Callers must expect null for such a volume type.
        NiNodePtr spDropped = pkNode;
        return nullptr;
    }
    }

    NiWireframeProperty* pkWireframe = new NiWireframeProperty;
    pkWireframe->SetWireframe(true);
    pkNode->AddProperty(pkWireframe);
    NiVertexColorProperty* pkVertexColor = new NiVertexColorProperty;
    // Vertex colours are ignored and the lighting mode uses emittance, so the lines show kColor
    // whatever lights the scene has.
    pkVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    pkVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    pkNode->AddProperty(pkVertexColor);
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    pkMaterial->SetEmittance(kColor);
    pkNode->AddProperty(pkMaterial);

    // Returned as a raw pointer without a reference held here, so the caller has to attach it or
    // put it in a smart pointer.
    return pkNode;
}

namespace
{
// The drawable proxy of a volume, placed with the rotation, translation and absolute scale of
// a transform, named and attached to the parent.
void AttachPlacedProxy(NiNode* pkParent, const BoundingVolume& kVolume, const NiColor& kColor,
                       float fScale, NiAVObject* pkSceneObject, const SpatialTransform& kPlace,
                       const std::string& kName)
{
    NiNode* pkProxy = CreateDrawableBoundingVolume(kVolume, kColor, fScale, pkSceneObject);
    if (!pkProxy)
        return;
    // Taken before the parent check, so that a proxy with no parent to go to is released on
    // return.
    NiNodePtr spProxy = pkProxy;
    if (!pkParent)
        return;
    spProxy->SetRotate(kPlace.m_Rotate);
    spProxy->SetTranslate(kPlace.m_Translate);
    // The drawn scale is made positive: -2 is drawn as 2.
    spProxy->SetScale(NiAbs(kPlace.m_fScale));
    spProxy->SetName(kName.c_str());
    pkParent->AttachChild(spProxy);
}
} // namespace

void AttachDrawableBoundingVolumes(NiAVObject* pkObject, const NiColor& kColor, float fScale,
                                   const std::string& kName, bool bIncludeTriShapes)
{
    if (!pkObject)
        return;
    const CD* pkData = CD::Of(pkObject);
    NiNode* pkNode = NiDynamicCast(NiNode, pkObject);
    if (pkData && pkData->GetModelABV())
    {
        // The model volume is in the node's own space, so the drawing goes directly below the node
        // and follows its transform. An object with a volume that is not a node cannot hold
        // children and draws nothing.
        if (pkNode)
        {
            NiNode* pkProxy =
                CreateDrawableBoundingVolume(*pkData->GetModelABV(), kColor, fScale, pkObject);
            if (pkProxy)
            {
                pkProxy->SetName(kName.c_str());
                // Attached before the loop over the children, which therefore reaches the new node
                // too. Its data was given no volume, so nothing more is drawn for it.
                pkNode->AttachChild(pkProxy);
            }
        }
    }
    else if (bIncludeTriShapes && pkData && NiIsKindOf(NiTriShape, pkObject) &&
             (pkData->GetCollisionMode() == CD::USE_OBB ||
              pkData->GetCollisionMode() == CD::USE_TRI))
    {
        const NiGeometryData* pkGeometry = static_cast<NiTriShape*>(pkObject)->GetModelData();
        // The box lives only until the mesh is made, which takes its corners as points of its own.
        // Missing model data leaves it null and nothing is drawn.
        std::unique_ptr<BoxVolume> spBox(
            pkGeometry ? BoundingVolume::BoxFromPoints(pkGeometry->GetVertexCount(),
                                                       pkGeometry->GetVertices())
                       : nullptr);
        if (spBox)
        {
            // The shape cannot hold children, so the box goes below its parent and repeats the
            // shape's local transform to land in the same place. Without a parent it is dropped.
            AttachPlacedProxy(pkObject->GetParent(), *spBox, kColor, fScale, pkObject,
                              pkObject->GetLocalTransform(), kName);
        }
        return;
    }
    if (pkNode)
    {
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            AttachDrawableBoundingVolumes(pkNode->GetChildAt(i), kColor, fScale, kName,
                                          bIncludeTriShapes);
    }
}

void AttachDrawableProxies(NiAVObject* pkObject, const NiColor& kColor, float fScale,
                           const std::string& kName)
{
    NiNode* pkNode = NiDynamicCast(NiNode, pkObject);
    if (!pkNode)
        return;
    std::string kFirst, kSecond;
    Tokens(pkNode->GetName(), kFirst, kSecond);
    // The parent's loop may also visit the nodes attached during this walk, so kName must not
    // itself start with the proxy token followed by a second token, or a drawn node could be taken
    // for a proxy again.
    if (kFirst == kProxyToken && !kSecond.empty())
    {
        NiNode* pkParent = pkNode->GetParent();
        // A union is not measured. Drawable nodes already below it under this fixed name are moved
        // up to its parent, so they must exist before the walk gets here; its other children are
        // not visited.
        if (kSecond[0] == 'U')
        {
            for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            {
                NiNode* pkChild = NiDynamicCast(NiNode, pkNode->GetChildAt(i));
                if (!pkChild || !pkChild->GetName() ||
                    std::string(pkChild->GetName()) != "DrawableABVProxy" || !pkParent)
                    continue;
                const SpatialTransform& kOuter = pkNode->GetLocalTransform();
                // This may refer to the child's live transform. Each part is read before its own
                // setter replaces it, and spChild keeps the child alive after the detach.
                const SpatialTransform& kInner = pkChild->GetLocalTransform();
                NiAVObjectPtr spChild = pkNode->DetachChild(pkChild);
                spChild->SetRotate(kOuter.m_Rotate * kInner.m_Rotate);
                spChild->SetTranslate(kOuter.m_Translate + kInner.m_Translate);
                spChild->SetScale(NiAbs(kOuter.m_fScale * kInner.m_fScale));
                pkParent->AttachChild(spChild);
            }
            return;
        }
        // Whatever the shape letter, the drawing is the measured box. The null log keeps measuring
        // silent, and a proxy without geometry gives a box of zero size, not null, so it can be
        // dereferenced below.
        std::unique_ptr<BoxVolume> spBox(BoxFromProxy(pkNode, nullptr));
        // The geometry's transform goes into the box itself, while the proxy's goes onto the drawn
        // node in the next call, so each acts exactly once.
        ApplyProxyGeometryTransform(pkNode, spBox.get());
        AttachPlacedProxy(pkParent, *spBox, kColor, fScale, pkNode, pkNode->GetLocalTransform(),
                          kName);
    }
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        AttachDrawableProxies(pkNode->GetChildAt(i), kColor, fScale, kName);
}
