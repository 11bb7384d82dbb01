/*
 * Holds child volumes of different kinds, nested unions included, in an array of owned raw
 * pointers where a position can be empty. Cloning, copying, comparing and world updates match
 * children by position, so they keep holes; the stream record drops them. Loading recurses through
 * CreateFromStream with a depth count, the other operations through the children's own methods.
 * Children enter through AddChild or SetChildAt and are deleted by RemoveChild, RemoveAllChildren
 * or the destructor.
 */
#include "engine/collision/UnionVolume.h"

#include "engine/main/NiMath.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NifStream.h"

#include <cstdio>

namespace
{
// The smallest volume record: a union without children (kind and count).
constexpr uint32_t kSmallestRecordBytes = 8;
} // namespace

UnionVolume::UnionVolume() : m_pkChildren(new NiTPrimitiveArray<BoundingVolume*>(2, 1)) {}

UnionVolume::~UnionVolume()
{
    // The array holds plain pointers, so the children must be deleted while it still exists.
    RemoveAllChildren();
    delete m_pkChildren;
}

uint32_t UnionVolume::GetChildCount() const
{
    return m_pkChildren->GetSize();
}

uint32_t UnionVolume::GetEffectiveChildCount() const
{
    return m_pkChildren->GetEffectiveSize();
}

BoundingVolume* UnionVolume::GetChild(uint32_t uiIndex) const
{
    return uiIndex < m_pkChildren->GetSize() ? m_pkChildren->GetAt(uiIndex) : nullptr;
}

// Deletes nothing already at the position, so callers use it on a new or just emptied union.
void UnionVolume::SetChildAt(uint32_t uiIndex, BoundingVolume* pkChild)
{
    m_pkChildren->SetAtGrow(uiIndex, pkChild);
}

void UnionVolume::AddChild(BoundingVolume* pkChild)
{
    if (!pkChild)
        return;
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        // A pointer held twice would be deleted twice by RemoveAllChildren.
        if (m_pkChildren->GetAt(i) == pkChild)
            return;
    }
    m_pkChildren->AddFirstEmpty(pkChild);
}

void UnionVolume::RemoveChild(BoundingVolume* pkChild)
{
    if (!pkChild)
        return;
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        if (m_pkChildren->GetAt(i) == pkChild)
        {
            m_pkChildren->RemoveAt(i);
            delete pkChild;
            return;
        }
    }
}

void UnionVolume::RemoveAllChildren()
{
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
        delete m_pkChildren->GetAt(i);
    m_pkChildren->RemoveAll();
}

bool UnionVolume::LoadBinary(NifStream& kStream)
{
    return LoadBinary(kStream, 0);
}

// Adds to the children already held, so it expects a new union. After a failure the children read
// so far stay owned by this union and go with it.
bool UnionVolume::LoadBinary(NifStream& kStream, uint32_t uiDepth)
{
    if (!BoundingVolume::LoadBinary(kStream))
        return false;
    uint32_t uiCount = 0;
    // The smallest record size bounds the count before any child is created: with 16 bytes left, a
    // count of 3 needs at least 24 and fails.
    if (!kStream.ReadCount(uiCount, kSmallestRecordBytes))
        return false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // A child that cannot be read leaves the stream at an unknown place: the whole
        // record fails.
        BoundingVolume* pkChild = CreateFromStream(kStream, uiDepth + 1);
        if (!pkChild)
            return false;
        AddChild(pkChild);
    }
    return true;
}

void UnionVolume::SaveBinary(NifStream& kStream) const
{
    BoundingVolume::SaveBinary(kStream);
    // This count must equal the number of records written below. Children at 0 and 2 are read back
    // at 0 and 1.
    kStream.WriteValue(GetEffectiveChildCount());
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        if (const BoundingVolume* pkChild = m_pkChildren->GetAt(i))
            pkChild->SaveBinary(kStream);
    }
}

void UnionVolume::UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform)
{
    if (kModel.Type() != UNION_BV)
        return;
    const UnionVolume& kModelUnion = static_cast<const UnionVolume&>(kModel);
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        BoundingVolume* pkChild = m_pkChildren->GetAt(i);
        const BoundingVolume* pkModelChild = kModelUnion.GetChild(i);
        // Children are updated, not created, so this union needs the model's layout beforehand, as
        // CreateDefault gives it.
        if (pkChild && pkModelChild)
            pkChild->UpdateWorldData(*pkModelChild, kTransform);
    }
}

BoundingVolume* UnionVolume::CreateDefault() const
{
    UnionVolume* pkUnion = new UnionVolume;
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        // SetChildAt keeps the position; AddChild would close the holes.
        if (const BoundingVolume* pkChild = m_pkChildren->GetAt(i))
            pkUnion->SetChildAt(i, pkChild->CreateDefault());
    }
    return pkUnion;
}

BoundingVolume* UnionVolume::Clone() const
{
    UnionVolume* pkUnion = new UnionVolume;
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        if (const BoundingVolume* pkChild = m_pkChildren->GetAt(i))
            pkUnion->SetChildAt(i, pkChild->Clone());
    }
    return pkUnion;
}

void UnionVolume::CopyFrom(const BoundingVolume& kOther)
{
    // Copying from itself would delete the source children first.
    if (kOther.Type() != UNION_BV || &kOther == this)
        return;
    const UnionVolume& kUnion = static_cast<const UnionVolume&>(kOther);
    RemoveAllChildren();
    for (uint32_t i = 0; i < kUnion.GetChildCount(); ++i)
    {
        if (const BoundingVolume* pkChild = kUnion.GetChild(i))
        {
            // CreateDefault supplies the right kind, then CopyFrom the values.
            BoundingVolume* pkCopy = pkChild->CreateDefault();
            pkCopy->CopyFrom(*pkChild);
            SetChildAt(i, pkCopy);
        }
    }
}

bool UnionVolume::IsEqual(const BoundingVolume& kOther) const
{
    if (kOther.Type() != UNION_BV)
        return false;
    const UnionVolume& kUnion = static_cast<const UnionVolume&>(kOther);
    if (GetChildCount() != kUnion.GetChildCount())
        return false;
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        const BoundingVolume* pkA = GetChild(i);
        const BoundingVolume* pkB = kUnion.GetChild(i);
        if (!pkA || !pkB)
        {
            // Two holes match; a hole against a child does not.
            if (pkA != pkB)
                return false;
            continue;
        }
        if (pkA->IsNotEqual(*pkB))
            return false;
    }
    return true;
}

void UnionVolume::AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const
{
    pkStrings->Add(FormatMathText("%s = UNION_BV", pcLabel));
    for (uint32_t i = 0; i < m_pkChildren->GetSize(); ++i)
    {
        if (const BoundingVolume* pkChild = m_pkChildren->GetAt(i))
        {
            char acLabel[32];
            std::snprintf(acLabel, sizeof(acLabel), "   child %i", static_cast<int>(i));
            pkChild->AddViewerStrings(acLabel, pkStrings);
        }
    }
}
