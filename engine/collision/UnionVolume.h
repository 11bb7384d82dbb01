#pragma once
// Kind 4: a union of owned child volumes in an array of positions (which may be empty). The
// union pair tests record in it the position of the child that met the other volume.
#include "engine/collision/BoundingVolume.h"

template <class T> class NiTPrimitiveArray;

class UnionVolume : public BoundingVolume
{
public:
    UnionVolume();
    ~UnionVolume() override;

    // Reads a child count and that many child records (each with its own kind). A count
    // beyond the bytes left, a child that cannot be read or nesting deeper than
    // MAX_UNION_DEPTH fails the record.
    bool LoadBinary(NifStream& kStream) override;
    // The same for a union nested at a depth (its children are read at uiDepth + 1).
    bool LoadBinary(NifStream& kStream, uint32_t uiDepth);
    // The number of children, then each child's record in position order (empty positions
    // are skipped and not counted).
    void SaveBinary(NifStream& kStream) const override;

    int32_t Type() const override { return UNION_BV; }
    int32_t HitChildIndex() const override { return m_iHitChildIndex; }
    void UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform) override;
    BoundingVolume* CreateDefault() const override;
    BoundingVolume* Clone() const override;
    void CopyFrom(const BoundingVolume& kOther) override;
    bool IsEqual(const BoundingVolume& kOther) const override;
    void AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const override;

    // Takes ownership. Null and a volume already held are ignored; the child goes into the
    // first empty position, else it is appended.
    void AddChild(BoundingVolume* pkChild);
    // Empties the child's position and deletes it; nothing when it is not a child.
    void RemoveChild(BoundingVolume* pkChild);
    void RemoveAllChildren();

    // Positions in use (the highest used position + 1) and children present.
    uint32_t GetChildCount() const;
    uint32_t GetEffectiveChildCount() const;
    // Null for an empty position or one past the end.
    BoundingVolume* GetChild(uint32_t uiIndex) const;

    // Set by the union pair tests (a record of the last test, not part of the volume's value).
    void SetHitChildIndex(int32_t iIndex) const { m_iHitChildIndex = iIndex; }

private:
    // Stores the child at the position, growing the array when needed.
    void SetChildAt(uint32_t uiIndex, BoundingVolume* pkChild);

    NiTPrimitiveArray<BoundingVolume*>* m_pkChildren;
    mutable int32_t m_iHitChildIndex = 0;
};
