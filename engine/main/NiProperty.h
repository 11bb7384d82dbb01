#pragma once
// The common base of the twelve render-state property classes. A scene object carries
// properties in its property list; the property pass gathers the properties met on the way
// from the root into a RenderPropertyState, one per type code, which the renderer reads.
//
// Every property class keeps one default instance, made by the core library's initialise
// function (CreateDefaultProperties) and released by its shut-down (ReleaseDefaultProperties);
// a fresh RenderPropertyState points at them, so nothing may modify a default instance.
#include "engine/main/NiObjectNET.h"

#include <cstdint>

class NiProperty : public NiObjectNET
{
    NiDeclareRTTI

        public :
        // Type codes: the value of GetType and the slot of a RenderPropertyState.
        enum : uint32_t {
            ALPHA = 0,
            DITHER = 1,
            FOG = 2,
            MATERIAL = 3,
            RENDERER_SPECIFIC = 4,
            SHADE = 5,
            SPECULAR = 6,
            STENCIL = 7,
            TEXTURING = 8,
            VERTEX_COLOR = 9,
            WIREFRAME = 10,
            ZBUFFER = 11,
            MAX_TYPES = 12
        };

    ~NiProperty() override;

    virtual uint32_t GetType() const = 0;
    // Runs the controllers of the property's chain, in chain order.
    virtual void Update(float fTime);

    // The default instance of a type code; null outside the library's lifetime or for a code
    // of 12 or more.
    static NiProperty* GetDefaultProperty(uint32_t uiType);
    // The core library's set-up and tear-down of the twelve default instances (alpha, dither,
    // fog, material, renderer-specific, shade, specular, stencil, texturing, vertex colour,
    // wireframe, z-buffer, in this order).
    static void CreateDefaultProperties();
    static void ReleaseDefaultProperties();

    // Files before 10.0.1.2 carry a u16 flags word here; the stream keeps it for the loader
    // of the subclass (NifStream::GetLegacyPropertyFlags).
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiProperty();
    void CopyMembers(NiProperty* pkDest, CloningProcess& kCloning);

    // The first version whose property blocks store their own flags word.
    static constexpr uint32_t kOwnFlagsVersion = 0x0A000102; // 10.0.1.2

    // Flag fields of a u16 word.
    static uint16_t SetField(uint16_t usFlags, uint16_t usValue, uint16_t usMask, uint16_t usPos)
    {
        return static_cast<uint16_t>((usFlags & ~usMask) | ((usValue << usPos) & usMask));
    }
    static uint16_t GetField(uint16_t usFlags, uint16_t usMask, uint16_t usPos)
    {
        return static_cast<uint16_t>((usFlags & usMask) >> usPos);
    }
    static uint16_t SetBit(uint16_t usFlags, bool bOn, uint16_t usMask)
    {
        return static_cast<uint16_t>(bOn ? (usFlags | usMask) : (usFlags & ~usMask));
    }
    static bool GetBit(uint16_t usFlags, uint16_t usMask) { return (usFlags & usMask) != 0; }

    // The flags word of a subclass's block: its own from 10.0.1.2, else the stream's legacy
    // word masked with usLegacyMask.
    static uint16_t LoadFlags(NifStream& kStream, uint16_t usLegacyMask);

    // "<label> = <name>", or "<label> = " for a value outside the table.
    static char* FormatViewerEnum(const char* pcLabel, const char* const* ppcNames,
                                  uint32_t uiCount, uint32_t uiValue);
};

typedef NiPointer<NiProperty> NiPropertyPtr;
