#pragma once
// A property that carries an owned object of renderer-specific data (none by default). No
// renderer of this program defines such data; the property is streamed as a bare property.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

class CloningProcess;

// The renderer-specific data a property may own.
class NiRendererSpecificData
{
public:
    virtual ~NiRendererSpecificData() = default;
    // A new data object for a cloned property.
    virtual NiRendererSpecificData* Clone(CloningProcess& kCloning) = 0;
};

class NiRendererSpecificProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : NiRendererSpecificProperty();
    ~NiRendererSpecificProperty() override; // deletes the data object

    uint32_t GetType() const override { return RENDERER_SPECIFIC; }
    static NiRendererSpecificProperty* GetDefault();

    NiRendererSpecificData* GetData() const { return m_pkData; }
    // Takes ownership; the previous data object is deleted.
    void SetData(NiRendererSpecificData* pkData);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiRendererSpecificProperty* pkDest, CloningProcess& kCloning);

private:
    NiRendererSpecificData* m_pkData = nullptr;
};

typedef NiPointer<NiRendererSpecificProperty> NiRendererSpecificPropertyPtr;
