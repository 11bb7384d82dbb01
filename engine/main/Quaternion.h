#pragma once
// A quaternion (w, x, y, z), w first. Quaternions follow the textbook convention: the one made
// from angle a about an axis turns vectors by +a (Matrix33's elementary rotations turn by -a).
#include "engine/main/Matrix33.h"

#include <cstdint>

class Quaternion
{
public:
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Stream form: w, x, y, z as little-endian f32.
    static constexpr uint32_t STREAM_SIZE = 16;

    static const Quaternion IDENTITY;

    constexpr Quaternion() = default;
    constexpr Quaternion(float fW, float fX, float fY, float fZ) : w(fW), x(fX), y(fY), z(fZ) {}

    float GetW() const { return w; }
    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    void SetW(float fW) { w = fW; }
    void SetX(float fX) { x = fX; }
    void SetY(float fY) { y = fY; }
    void SetZ(float fZ) { z = fZ; }

    Quaternion operator+(const Quaternion& kQ) const
    {
        return Quaternion(w + kQ.w, x + kQ.x, y + kQ.y, z + kQ.z);
    }
    Quaternion operator-(const Quaternion& kQ) const
    {
        return Quaternion(w - kQ.w, x - kQ.x, y - kQ.y, z - kQ.z);
    }
    Quaternion operator-() const { return Quaternion(-w, -x, -y, -z); }
    Quaternion operator*(float fS) const { return Quaternion(w * fS, x * fS, y * fS, z * fS); }
    // Hamilton product this * q.
    Quaternion operator*(const Quaternion& kQ) const
    {
        return Quaternion(
            w * kQ.w - x * kQ.x - y * kQ.y - z * kQ.z, w * kQ.x + x * kQ.w + y * kQ.z - z * kQ.y,
            w * kQ.y - x * kQ.z + y * kQ.w + z * kQ.x, w * kQ.z + x * kQ.y - y * kQ.x + z * kQ.w);
    }
    bool operator==(const Quaternion& kQ) const
    {
        return w == kQ.w && x == kQ.x && y == kQ.y && z == kQ.z;
    }
    bool operator!=(const Quaternion& kQ) const { return !(*this == kQ); }

    float Dot(const Quaternion& kQ) const { return w * kQ.w + x * kQ.x + y * kQ.y + z * kQ.z; }
    // (w, -x, -y, -z): the inverse of a unit quaternion.
    Quaternion UnitInverse() const { return Quaternion(w, -x, -y, -z); }

    // Exact: multiplies by 1 / sqrt(w^2 + x^2 + y^2 + z^2). The zero quaternion stays zero.
    void Normalize();
    // Multiplies by an approximate reciprocal length (first-order around 0.959066, refined
    // once or twice for short quaternions): a unit quaternion comes out with length 0.99964.
    void FastNormalize();

    // w = cos(a/2), (x, y, z) = sin(a/2) * axis; the axis must be unit length.
    void FromAngleAxis(float fAngle, const NiPoint3& kAxis);
    // Angle 0 and axis (0, 0, 0) when |(x, y, z)| < 0.001.
    void ToAngleAxis(float& fAngle, NiPoint3& kAxis) const;
    void FromRotation(const Matrix33& kM);
    void ToRotationMatrix(Matrix33& kM) const;
    Matrix33 ToRotationMatrix() const
    {
        Matrix33 kM;
        ToRotationMatrix(kM);
        return kM;
    }

    Quaternion Log() const;
    Quaternion Exp() const;

    // Approximate spherical interpolation (polynomial correction of the linear blend, fast
    // normalisation); no sign flip for the shorter arc.
    static Quaternion Slerp(float fT, const Quaternion& kP, const Quaternion& kQ);
    // cur * Exp(-0.25 * (Log(cur^-1 * prev) + Log(cur^-1 * next)))
    static Quaternion Intermediate(const Quaternion& kPrev, const Quaternion& kCur,
                                   const Quaternion& kNext);
    // Slerp(2t(1 - t), Slerp(t, p, q), Slerp(t, a, b))
    static Quaternion Squad(float fT, const Quaternion& kP, const Quaternion& kA,
                            const Quaternion& kB, const Quaternion& kQ);

    // Components with 0 < |c| <= 1e-8 become exactly 0.
    void ZeroTinyComponents();

    void ReadFromBytes(const uint8_t* pIn);
    // Zeroes tiny components of this quaternion first (it changes), then writes it.
    void WriteToBytes(uint8_t* pOut);

    // "<label>: (w=..,x=..,y=..,z=..)" as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};

inline Quaternion operator*(float fS, const Quaternion& kQ)
{
    return kQ * fS;
}

inline constexpr Quaternion Quaternion::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
