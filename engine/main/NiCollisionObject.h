#pragma once
// The abstract base of the collision object a scene object may carry (the collision library
// provides the concrete kind). It points back to its scene object with a plain pointer; the
// scene object owns it through a counted pointer.
#include "engine/main/NiObject.h"

#include <cstdint>

class NiAVObject;
class NifStream;

class NiCollisionObject : public NiObject
{
    NiDeclareRTTI

        public :
        // What a scene object of a file before 5.0.0.19 hands over when it creates its collision
        // object: the object, the propagation mode, whether an old bounding volume follows in the
        // stream, and the stream positioned there.
        struct OldBoundingVolume
    {
        NiAVObject* m_pkSceneObject;
        uint32_t m_uiPropagationMode;
        bool m_bHasBoundingVolume;
        NifStream* m_pkStream;
    };

    ~NiCollisionObject() override;

    NiAVObject* GetSceneObject() const { return m_pkSceneObject; }
    // Stores the pointer and makes the object hold this collision object when it does not.
    virtual void SetSceneObject(NiAVObject* pkSceneObject);
    // Called after every world-transform update of the scene object.
    virtual void UpdateWorldData() = 0;
    // Called when the scene object's model data is replaced.
    virtual void OnModelDataChanged() = 0;
    // Reads what an old file stores after the scene object's block; nothing in the base.
    virtual void ConvertOldBoundingVolume(const OldBoundingVolume& kRecord);
    // Brings old flags up to date once the link is resolved; nothing in the base.
    virtual void ConvertOldFlags(uint32_t uiFileVersion, uint32_t uiReserved);

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    explicit NiCollisionObject(NiAVObject* pkSceneObject = nullptr);
    void CopyMembers(NiCollisionObject* pkDest, CloningProcess& kCloning);

private:
    NiAVObject* m_pkSceneObject = nullptr;
};

typedef NiPointer<NiCollisionObject> NiCollisionObjectPtr;
