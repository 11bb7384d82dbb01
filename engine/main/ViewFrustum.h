#pragma once
// A camera's view volume: the left, right, top and bottom offsets, near and far distances, and
// whether the projection is orthographic. Plain value.

class ViewFrustum
{
public:
    float m_fLeft = 0.0f;
    float m_fRight = 0.0f;
    float m_fTop = 0.0f;
    float m_fBottom = 0.0f;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    bool m_bOrtho = false;

    constexpr ViewFrustum() = default;
    constexpr ViewFrustum(float fLeft, float fRight, float fTop, float fBottom, float fNear,
                          float fFar, bool bOrtho = false)
        : m_fLeft(fLeft), m_fRight(fRight), m_fTop(fTop), m_fBottom(fBottom), m_fNear(fNear),
          m_fFar(fFar), m_bOrtho(bOrtho)
    {
    }

    void SetOrthographic(bool bOrtho) { m_bOrtho = bOrtho; }
    bool GetOrthographic() const { return m_bOrtho; }

    // "<label> = (N=..,F=..,L=..,R=..,T=..,B=..,O=0|1)" as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};
