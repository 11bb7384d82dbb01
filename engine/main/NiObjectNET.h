#pragma once
// The base of every engine object that has a name: scene objects, properties, textures. It
// adds a name, the chain of time controllers that animate the object, and an array of named
// extra data kept sorted by name (strcmp order), so that it is searched by binary search.
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class NiExtraData;
class NiTimeController;

class NiObjectNET : public NiObject
{
    NiDeclareRTTI

        public : ~NiObjectNET() override;

    // ---- name ----------------------------------------------------------------------------
    const char* GetName() const { return m_pcName.get(); }
    // A copy of the text; null stores null, an empty text stays an empty text.
    void SetName(const char* pcName);

    // ---- controllers ---------------------------------------------------------------------
    NiTimeController* GetControllers() const;
    // Replaces the first controller (the rest of the old chain goes with the old head).
    void SetControllerHead(NiTimeController* pkController);
    // The controller becomes the first; the old chain follows it.
    void PrependController(NiTimeController* pkController);
    // Unlinks the controller from the chain (its next is cleared, its target kept).
    void RemoveController(NiTimeController* pkController);
    void RemoveAllControllers();
    // The first controller of the class of the record or a class derived from it.
    NiTimeController* GetController(const RuntimeType* pkType) const;

    // ---- extra data ----------------------------------------------------------------------
    // An unnamed object is named first: the part of its class name before "ExtraData"
    // followed by "ED%03d" of the current count (an NiStringExtraData added to an object with
    // three entries becomes NiStringED003). False for null, for an object that stays
    // unnamed, and for a name already present.
    bool AddExtraData(NiExtraData* pkData);
    // The data takes the name when it has none; false when it has another one.
    bool AddExtraData(const char* pcName, NiExtraData* pkData);
    NiExtraData* GetExtraData(const char* pcName) const;
    NiExtraData* GetExtraDataAt(uint32_t uiIndex) const;
    uint32_t GetExtraDataCount() const { return m_uiExtraDataCount; }
    uint32_t GetExtraDataCapacity() const { return m_uiExtraDataCapacity; }
    bool RemoveExtraData(const char* pcName);
    bool RemoveExtraDataAt(uint32_t uiIndex);
    void RemoveAllExtraData();
    // Sets the capacity; false for 0 and for a capacity below the count.
    bool SetExtraDataSize(uint32_t uiCapacity);

    // ---- streaming, cloning, equality, viewer --------------------------------------------
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;

protected:
    NiObjectNET();
    void CopyMembers(NiObjectNET* pkDest, CloningProcess& kCloning);

private:
    bool InsertExtraData(NiExtraData* pkData);
    void RemoveExtraDataIndex(uint32_t uiIndex);
    int32_t FindExtraData(const char* pcName) const;
    void CheckControllerChain(NifStream& kStream);

    std::unique_ptr<char[]> m_pcName;
    NiPointer<NiTimeController> m_spControllers;
    std::unique_ptr<NiPointer<NiExtraData>[]> m_ppkExtra;
    uint32_t m_uiExtraDataCount = 0;
    uint32_t m_uiExtraDataCapacity = 0;
    // Files before 5.0.0.11: the first extra data of the owner's chain, between the link and
    // the post-link pass (the stream holds every object until then).
    NiExtraData* m_pkLegacyExtraData = nullptr;
};

typedef NiPointer<NiObjectNET> NiObjectNETPtr;
