/*
 * Builds the one-line text form of a view volume, printing a null label as an empty string.
 */
#include "engine/main/ViewFrustum.h"

#include "engine/main/NiMath.h"

char* ViewFrustum::FormatViewerString(const char* pcLabel) const
{
    return FormatMathText("%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g,O=%u)", pcLabel ? pcLabel : "",
                          m_fNear, m_fFar, m_fLeft, m_fRight, m_fTop, m_fBottom,
                          m_bOrtho ? 1u : 0u);
}
