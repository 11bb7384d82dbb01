/*
 * Checks the text given for HRESULT values: ten failure codes yield their own identifier, while a
 * success code, an unlisted error and an unassigned number all yield the same fallback text.
 */
#include "engine/dx9/D3DResultName.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(D3DResultName, NamesThePublishedCodesAndNothingElse)
{
    const struct
    {
        HRESULT hr;
        const char* pcName;
    } kCases[] = {
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3D_OK, "UNKNOWN!"},
        {E_NOINTERFACE, "UNKNOWN!"},
        {MakeFailure(0x88760820u), "UNKNOWN!"}, // a gap in the device's numbering
    };
    // Wrapping the result in std::string compares characters instead of addresses; a mismatch
    // prints the code in hexadecimal.
    for (const auto& k : kCases)
        EXPECT_EQ(std::string(D3DResultName(k.hr)), k.pcName) << std::hex << uint32_t(k.hr);
}
