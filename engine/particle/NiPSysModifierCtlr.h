#pragma once
// A controller of one setting of one modifier of a particle system. It names its modifier
// instead of pointing to it: the name is looked up in the system whenever the target changes
// and after loading, and it is the controller's key for animation sequences.
#include "engine/animation/NiSingleInterpController.h"

#include <memory>

class NiPSysModifier;

class NiPSysModifierCtlr : public NiSingleInterpController
{
    NiDeclareRTTI

        public : ~NiPSysModifierCtlr() override;

    const char* GetModifierName() const { return m_spModifierName.get(); }
    // Keeps its own copy; null clears the name.
    void AssignModifierName(const char* pcName);
    // The target system's modifier of the name, cached; null without one.
    void ResolveModifier();
    NiPSysModifier* GetModifier() const { return m_pkModifier; }

    // The system restarts its simulation.
    virtual void OnSystemReset();

    // A particle system with a modifier of this controller's name and kind, while the
    // controller has a target.
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    void SetTarget(NiObjectNET* pkTarget) override;
    const char* GetControllerID() override;

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;

protected:
    NiPSysModifierCtlr();
    explicit NiPSysModifierCtlr(const char* pcModifierName);
    void CopyMembers(NiPSysModifierCtlr* pkDest, CloningProcess& kCloning);
    // Whether the modifier is of the kind this controller drives.
    virtual bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const;

    std::unique_ptr<char[]> m_spModifierName;
    NiPSysModifier* m_pkModifier = nullptr; // not counted: the system owns it
};

typedef NiPointer<NiPSysModifierCtlr> NiPSysModifierCtlrPtr;
