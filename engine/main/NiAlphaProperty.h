/*
 * Packs the blend and test settings of a property into a 16-bit word, with the test reference kept
 * in a byte beside it. The typed accessors each touch one field through a mask and, for the enums,
 * a shift, while GetFlags and SetFlags move the whole word. Enum values are stored in the word as
 * they are, so they are part of the saved format.
 */
#pragma once
// Alpha blending and alpha testing. Flags: bit 0 blending on; bits 1-4 source and bits 5-8
// destination blend function; bit 9 alpha test on; bits 10-12 test function; bit 13 no
// sorting (the alpha sorter can be told to pass over such objects).
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

class NiAlphaProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : enum AlphaFunction : uint16_t {
            ALPHA_ONE = 0,
            ALPHA_ZERO = 1,
            ALPHA_SRCCOLOR = 2,
            ALPHA_INVSRCCOLOR = 3,
            ALPHA_DESTCOLOR = 4,
            ALPHA_INVDESTCOLOR = 5,
            ALPHA_SRCALPHA = 6,
            ALPHA_INVSRCALPHA = 7,
            ALPHA_DESTALPHA = 8,
            ALPHA_INVDESTALPHA = 9,
            ALPHA_SRCALPHASAT = 10,
            // Count of the functions, 11, not a mode to store; it bounds the viewer's name table.
            ALPHA_MAX_MODES
        };
    enum TestFunction : uint16_t
    {
        TEST_ALWAYS = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_NEVER = 7,
        // Eight functions fill the three-bit test field completely.
        TEST_MAX_MODES
    };

    // The masks must not overlap, and each position is the lowest set bit of its mask: 0x01E0
    // starts at bit 5, 0x1C00 at bit 10.
    static constexpr uint16_t ALPHA_BLEND_MASK = 0x0001;
    static constexpr uint16_t SRC_BLEND_MASK = 0x001E;
    static constexpr uint16_t SRC_BLEND_POS = 1;
    static constexpr uint16_t DEST_BLEND_MASK = 0x01E0;
    static constexpr uint16_t DEST_BLEND_POS = 5;
    static constexpr uint16_t TEST_ENABLE_MASK = 0x0200;
    static constexpr uint16_t TEST_FUNC_MASK = 0x1C00;
    static constexpr uint16_t TEST_FUNC_POS = 10;
    static constexpr uint16_t NO_SORTER_MASK = 0x2000;
    // The union of all the masks above, bits 0 to 13; a new flag bit would lie outside it.
    static constexpr uint16_t LEGACY_MASK = 0x3FFF;

    NiAlphaProperty();

    // The type code doubles as the key under which a property state is asked for this property.
    uint32_t GetType() const override { return ALPHA; }
    static NiAlphaProperty* GetDefault();

    uint16_t GetFlags() const { return m_usFlags; }
    // Replaces every field at once, including bits 14 and 15, without checking the modes.
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }

    void SetAlphaBlending(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, ALPHA_BLEND_MASK); }
    bool GetAlphaBlending() const { return GetBit(m_usFlags, ALPHA_BLEND_MASK); }
    void SetSrcBlendMode(AlphaFunction eMode)
    {
        m_usFlags = SetField(m_usFlags, eMode, SRC_BLEND_MASK, SRC_BLEND_POS);
    }
    AlphaFunction GetSrcBlendMode() const
    {
        // The field can hold values above ALPHA_SRCALPHASAT after SetFlags or a load, so the
        // result need not be a named mode.
        return static_cast<AlphaFunction>(GetField(m_usFlags, SRC_BLEND_MASK, SRC_BLEND_POS));
    }
    void SetDestBlendMode(AlphaFunction eMode)
    {
        m_usFlags = SetField(m_usFlags, eMode, DEST_BLEND_MASK, DEST_BLEND_POS);
    }
    AlphaFunction GetDestBlendMode() const
    {
        return static_cast<AlphaFunction>(GetField(m_usFlags, DEST_BLEND_MASK, DEST_BLEND_POS));
    }
    void SetAlphaTesting(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, TEST_ENABLE_MASK); }
    bool GetAlphaTesting() const { return GetBit(m_usFlags, TEST_ENABLE_MASK); }
    void SetTestMode(TestFunction eMode)
    {
        m_usFlags = SetField(m_usFlags, eMode, TEST_FUNC_MASK, TEST_FUNC_POS);
    }
    TestFunction GetTestMode() const
    {
        return static_cast<TestFunction>(GetField(m_usFlags, TEST_FUNC_MASK, TEST_FUNC_POS));
    }
    void SetNoSorter(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, NO_SORTER_MASK); }
    bool GetNoSorter() const { return GetBit(m_usFlags, NO_SORTER_MASK); }
    void SetTestRef(uint8_t ucRef) { m_ucTestRef = ucRef; }
    uint8_t GetTestRef() const { return m_ucTestRef; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiAlphaProperty* pkDest, CloningProcess& kCloning);

private:
    // Blending and testing start off, with the modes preset: (0x00EC & 0x001E) >> 1 is 6,
    // ALPHA_SRCALPHA, and (0x00EC & 0x01E0) >> 5 is 7, ALPHA_INVSRCALPHA. The test function is 0,
    // TEST_ALWAYS.
    uint16_t m_usFlags = 0x00EC;
    uint8_t m_ucTestRef = 0;
};

typedef NiPointer<NiAlphaProperty> NiAlphaPropertyPtr;
