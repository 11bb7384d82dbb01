/*
 * Declares the depth buffer property. The test and write switches are single bits of one flags
 * word, reached through their own accessors or as a whole through GetFlags and SetFlags. The test
 * function is a field of its own, so SetFlags leaves it alone.
 */
#pragma once
// Depth buffering: flags (bit 0 depth test, bit 1 depth write) and the test function, with the
// alpha property's test codes.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

class NiZBufferProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : enum TestFunction : uint32_t {
            TEST_ALWAYS = 0,
            TEST_LESS = 1,
            TEST_EQUAL = 2,
            TEST_LESSEQUAL = 3,
            TEST_GREATER = 4,
            TEST_NOTEQUAL = 5,
            TEST_GREATEREQUAL = 6,
            TEST_NEVER = 7,
            // Equals 8, the number of functions above; the viewer passes it along with its name
            // table.
            TEST_MAX
        };
    static constexpr uint16_t ZBUFFERTEST_MASK = 0x0001;
    static constexpr uint16_t ZBUFFERWRITE_MASK = 0x0002;
    // Covers the test and write bits together; LoadBinary hands it to LoadFlags.
    static constexpr uint16_t LEGACY_MASK = 0x0003;

    NiZBufferProperty();

    uint32_t GetType() const override { return ZBUFFER; }
    static NiZBufferProperty* GetDefault();

    uint16_t GetFlags() const { return m_usFlags; }
    // Replaces the whole word, so both switches change with it.
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    void SetZBufferTest(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, ZBUFFERTEST_MASK); }
    bool GetZBufferTest() const { return GetBit(m_usFlags, ZBUFFERTEST_MASK); }
    void SetZBufferWrite(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, ZBUFFERWRITE_MASK); }
    bool GetZBufferWrite() const { return GetBit(m_usFlags, ZBUFFERWRITE_MASK); }
    void SetTestFunction(TestFunction eFunction) { m_eTest = eFunction; }
    TestFunction GetTestFunction() const { return m_eTest; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiZBufferProperty* pkDest, CloningProcess& kCloning);

private:
    // Both bits set: a new property tests and writes depth.
    uint16_t m_usFlags = 0x0003;
    // Also stays in force after loading a file too old to store a test function.
    TestFunction m_eTest = TEST_LESSEQUAL;
};

typedef NiPointer<NiZBufferProperty> NiZBufferPropertyPtr;
