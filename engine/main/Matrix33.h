#pragma once
// A 3x3 matrix of f32, stored row by row: m[i][j] is row i, column j.
//
// Conventions every caller relies on:
//  - the matrix acts on column vectors: M * v = (row0.v, row1.v, row2.v); v * M = M^T * v;
//  - A * B is the ordinary product (row i of A . column j of B);
//  - the elementary rotations below are the transposes of the textbook right-handed ones:
//    applied to a column vector they turn it by -angle about the axis. (Quaternion turns by
//    +angle; the two families deliberately disagree.)
#include "engine/main/NiPoint3.h"

#include <cstdint>

class Matrix33
{
public:
    float m[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

    // Stream form: nine little-endian f32, row by row.
    static constexpr uint32_t STREAM_SIZE = 36;

    static const Matrix33 ZERO;
    static const Matrix33 IDENTITY;

    constexpr Matrix33() = default;
    // Elements row by row.
    constexpr Matrix33(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                       float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    float GetEntry(uint32_t uiRow, uint32_t uiCol) const { return m[uiRow][uiCol]; }
    void SetEntry(uint32_t uiRow, uint32_t uiCol, float fValue) { m[uiRow][uiCol] = fValue; }

    NiPoint3 GetRow(uint32_t uiRow) const
    {
        return NiPoint3(m[uiRow][0], m[uiRow][1], m[uiRow][2]);
    }
    void SetRow(uint32_t uiRow, const NiPoint3& kV)
    {
        m[uiRow][0] = kV.x;
        m[uiRow][1] = kV.y;
        m[uiRow][2] = kV.z;
    }
    NiPoint3 GetCol(uint32_t uiCol) const
    {
        return NiPoint3(m[0][uiCol], m[1][uiCol], m[2][uiCol]);
    }
    void SetCol(uint32_t uiCol, const NiPoint3& kV)
    {
        m[0][uiCol] = kV.x;
        m[1][uiCol] = kV.y;
        m[2][uiCol] = kV.z;
    }

    void MakeZero();
    void MakeIdentity();
    // a, b, c on the diagonal, every other element 0.
    void MakeDiagonal(float fA, float fB, float fC);
    void FromColumns(const NiPoint3& kCol0, const NiPoint3& kCol1, const NiPoint3& kCol2);

    // Rows (1, 0, 0), (0, c, s), (0, -s, c).
    void MakeXRotation(float fAngle);
    // Rows (c, 0, -s), (0, 1, 0), (s, 0, c).
    void MakeYRotation(float fAngle);
    // Rows (c, s, 0), (-s, c, 0), (0, 0, 1).
    void MakeZRotation(float fAngle);
    // About the unit axis (x, y, z), same sense as the three above.
    void MakeRotation(float fAngle, float fX, float fY, float fZ);
    void MakeRotation(float fAngle, const NiPoint3& kAxis)
    {
        MakeRotation(fAngle, kAxis.x, kAxis.y, kAxis.z);
    }

    // this * kB
    Matrix33 Multiply(const Matrix33& kB) const
    {
        Matrix33 kR;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                kR.m[i][j] = m[i][0] * kB.m[0][j] + m[i][1] * kB.m[1][j] + m[i][2] * kB.m[2][j];
        return kR;
    }
    // this * v (v a column vector)
    NiPoint3 MultiplyVector(const NiPoint3& kV) const
    {
        return NiPoint3(m[0][0] * kV.x + m[0][1] * kV.y + m[0][2] * kV.z,
                        m[1][0] * kV.x + m[1][1] * kV.y + m[1][2] * kV.z,
                        m[2][0] * kV.x + m[2][1] * kV.y + m[2][2] * kV.z);
    }
    // v * this = this^T * v
    NiPoint3 MultiplyVectorByMatrix(const NiPoint3& kV) const
    {
        return NiPoint3(kV.x * m[0][0] + kV.y * m[1][0] + kV.z * m[2][0],
                        kV.x * m[0][1] + kV.y * m[1][1] + kV.z * m[2][1],
                        kV.x * m[0][2] + kV.y * m[1][2] + kV.z * m[2][2]);
    }
    Matrix33 MultiplyScalar(float fS) const
    {
        Matrix33 kR;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                kR.m[i][j] = m[i][j] * fS;
        return kR;
    }
    // this^T * kOther
    Matrix33 TransposeTimes(const Matrix33& kOther) const;
    Matrix33 Transpose() const
    {
        return Matrix33(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2],
                        m[2][2]);
    }

    Matrix33 operator*(const Matrix33& kB) const { return Multiply(kB); }
    NiPoint3 operator*(const NiPoint3& kV) const { return MultiplyVector(kV); }
    Matrix33 operator*(float fS) const { return MultiplyScalar(fS); }
    Matrix33 operator+(const Matrix33& kB) const;
    Matrix33 operator-(const Matrix33& kB) const;
    bool operator==(const Matrix33& kB) const;
    bool operator!=(const Matrix33& kB) const { return !(*this == kB); }

    // Adjugate / determinant; false (kOut then holds the adjugate) when |det| <= 1e-6.
    bool Invert(Matrix33& kOut) const;
    // The inverse, or the zero matrix when singular.
    Matrix33 Inverse() const;
    // P * this * P^T
    Matrix33 Similarity(const Matrix33& kP) const;
    // Gram-Schmidt on the columns; false when a column is shorter than 1e-5 on the way.
    bool Reorthonormalize();
    void ExtractAngleAndAxis(float& fAngle, float& fX, float& fY, float& fZ) const;
    // Eigenvalues and unit eigenvectors of a symmetric matrix: row i of kEigenvectors belongs
    // to afEigenvalues[i], in the order the iteration finds them (not sorted), and the rows
    // form a proper rotation. False when the iteration does not converge (32 sweeps per
    // eigenvalue). A zero matrix gives the identity.
    bool EigenSolveSymmetric(float afEigenvalues[3], Matrix33& kEigenvectors) const;

    // FromEulerAnglesABC(a1, a2, a3) = R_A(a1) * R_B(a2) * R_C(a3); applied to a column vector,
    // R_C acts first. ToEulerAnglesABC inverts it; false at gimbal lock (a3 is then 0).
    void FromEulerAnglesXYZ(float fA1, float fA2, float fA3);
    void FromEulerAnglesXZY(float fA1, float fA2, float fA3);
    void FromEulerAnglesYXZ(float fA1, float fA2, float fA3);
    void FromEulerAnglesYZX(float fA1, float fA2, float fA3);
    void FromEulerAnglesZXY(float fA1, float fA2, float fA3);
    void FromEulerAnglesZYX(float fA1, float fA2, float fA3);
    bool ToEulerAnglesXYZ(float& fA1, float& fA2, float& fA3) const;
    bool ToEulerAnglesXZY(float& fA1, float& fA2, float& fA3) const;
    bool ToEulerAnglesYXZ(float& fA1, float& fA2, float& fA3) const;
    bool ToEulerAnglesYZX(float& fA1, float& fA2, float& fA3) const;
    bool ToEulerAnglesZXY(float& fA1, float& fA2, float& fA3) const;
    bool ToEulerAnglesZYX(float& fA1, float& fA2, float& fA3) const;

    // pkOut[i] = M * pkIn[i] + t
    static void TransformPoints(const Matrix33& kM, const NiPoint3& kT, uint32_t uiCount,
                                const NiPoint3* pkIn, NiPoint3* pkOut);
    // pkOut[i] = M^T * pkIn[i]
    static void TransformVectorsTransposed(const Matrix33& kM, uint32_t uiCount,
                                           const NiPoint3* pkIn, NiPoint3* pkOut);
    // Points as TransformPoints, vectors as TransformVectorsTransposed.
    static void TransformPointsAndVectors(const Matrix33& kM, const NiPoint3& kT, uint32_t uiCount,
                                          const NiPoint3* pkPointsIn, NiPoint3* pkPointsOut,
                                          const NiPoint3* pkVectorsIn, NiPoint3* pkVectorsOut);

    // Every element with 0 < |e| <= 1e-8 becomes exactly 0.
    void SnapToZero();

    void ReadFromBytes(const uint8_t* pIn);
    // Snaps this matrix to zero first (the matrix itself changes), then writes it.
    void WriteToBytes(uint8_t* pOut);

    // "<label> = ((a,b,c),(d,e,f),(g,h,i))" row by row, as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};

inline constexpr Matrix33 Matrix33::ZERO{};
inline constexpr Matrix33 Matrix33::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
