#pragma once
// A sorter that draws everything it is given from the farthest to the nearest object along
// the camera's viewing direction (by the centre of each world bound). The sort arrays are
// kept from pass to pass and grow only when a pass holds more objects than any before.
#include "engine/main/NiAccumulator.h"
#include "engine/main/NiTPointerList.h"

#include <cstdint>
#include <memory>

class NiBackToFrontAccumulator : public NiAccumulator
{
    NiDeclareRTTI

        public : NiBackToFrontAccumulator();
    ~NiBackToFrontAccumulator() override;

    // Sorts, draws from the largest key down (farthest first), empties the item list and
    // forgets the camera. Nothing while no pass is in progress.
    void FinishAccumulating() override;
    // Prepends the geometry; true.
    bool RegisterObject(NiGeometry* pkGeometry) override;
    // Fills the arrays from the item list and sorts them ascending by key.
    virtual void Sort();

    uint32_t GetItemCount() const { return m_kItems.GetSize(); }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBackToFrontAccumulator* pkDest, CloningProcess& kCloning);
    // Takes the items into the arrays with the key D . c (minus the bound radius when
    // bClosestPoint), D the camera's viewing direction and c the bound's centre.
    void FillArrays(bool bClosestPoint);
    // Ascending by key, objects moved along.
    void SortObjectsByDepth(int32_t iLow, int32_t iHigh);

    NiTPointerList<NiGeometry*> m_kItems;
    uint32_t m_uiNumItems = 0;
    uint32_t m_uiMaxItems = 0;
    std::unique_ptr<NiGeometry*[]> m_ppkItems;
    std::unique_ptr<float[]> m_pfDepths;
    uint32_t m_uiCurrItem = 0;
};

typedef NiPointer<NiBackToFrontAccumulator> NiBackToFrontAccumulatorPtr;
