#pragma once
// A node that changes how the renderer's sorter treats the geometry below it: leave it
// (SORTING_INHERIT), draw it at once (SORTING_OFF), or sort it with the node's own
// accumulator (SORTING_SUBSORT).
#include "engine/main/NiNode.h"

class NiAccumulator;

class NiSortAdjustNode : public NiNode
{
    NiDeclareRTTI NiDeclareStream

        public : enum SortingMode : uint32_t {
            SORTING_INHERIT = 0,
            SORTING_OFF = 1,
            SORTING_SUBSORT = 2
        };

    NiSortAdjustNode();
    ~NiSortAdjustNode() override;

    void SetSortingMode(SortingMode eMode) { m_eSortingMode = eMode; }
    SortingMode GetSortingMode() const { return m_eSortingMode; }
    NiAccumulator* GetAccumulator() const;
    void SetAccumulator(NiAccumulator* pkAccumulator);

    // Culls the children with the renderer's sorter changed as the mode says, then puts the
    // sorter back.
    void OnVisible(NiCamera& kCamera) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;

protected:
    void CopyMembers(NiSortAdjustNode* pkDest, CloningProcess& kCloning);

private:
    SortingMode m_eSortingMode = SORTING_INHERIT;
    NiPointer<NiAccumulator> m_spAccumulator;
};

typedef NiPointer<NiSortAdjustNode> NiSortAdjustNodePtr;
