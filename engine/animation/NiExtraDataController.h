#pragma once
// The base of the controllers that animate a named extra data of their target (a float, one
// element of a float array, a colour) for game or shader code to read. The extra data is found
// by name whenever the target changes and after loading; a member writes it only when it is
// of the class that member expects.
#include "engine/animation/NiSingleInterpController.h"
#include "engine/main/NiExtraData.h"

#include <string>

class NiExtraDataController : public NiSingleInterpController
{
    NiDeclareRTTI

public:
    ~NiExtraDataController() override;

    void SetTarget(NiObjectNET* pkTarget) override;
    // The object has an extra data with exactly the controller's name.
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    // The extra data name; null when there is none.
    const char* GetControllerID() override;

    // Empty for none. The extra data is looked up again only when the target changes.
    const char* GetExtraDataName() const { return m_kName.empty() ? nullptr : m_kName.c_str(); }
    void SetExtraDataName(const char* pcName);
    NiExtraData* GetExtraData() const { return m_spExtraData; }

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    void PostLinkObject(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;

protected:
    NiExtraDataController();
    explicit NiExtraDataController(const char* pcName);
    void CopyMembers(NiExtraDataController* pkDest, CloningProcess& kCloning);
    void FindExtraData();
    // Files before 10.1.0.104: the link to the key data written after the member's fields.
    static bool HasLegacyData(const NifStream& kStream);

    std::string m_kName;
    NiExtraDataPtr m_spExtraData;
};

typedef NiPointer<NiExtraDataController> NiExtraDataControllerPtr;
