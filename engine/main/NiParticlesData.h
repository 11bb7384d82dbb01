#pragma once
// Model data of particles: one particle per active vertex (the first m_usActive) with a
// radius, a size factor and an optional rotation. Always volatile.
#include "engine/main/NiGeometryData.h"

class Quaternion;

class NiParticlesData : public NiGeometryData
{
    NiDeclareRTTI NiDeclareStream

        public : NiParticlesData();
    // Radii and sizes all 1.0, every particle active. Arrays are taken over (new[]).
    NiParticlesData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                    NiColorA* pkColor, Quaternion* pkRotations);
    ~NiParticlesData() override;

    // Create functions of the old class names.
    static NiObject* CreateRotatingObject();

    bool GetRotatingParticles() const { return m_bRotating; }
    void SetRotatingParticles(bool bOn) { m_bRotating = bOn; }
    float* GetRadii() const { return m_pfRadii; }
    void SetRadii(float* pfRadii);
    float* GetSizes() const { return m_pfSizes; }
    void SetSizes(float* pfSizes);
    Quaternion* GetRotations() const { return m_pkRotations; }
    void SetRotations(Quaternion* pkRotations);

    void SetActiveVertexCount(uint16_t usActive) override;
    uint16_t GetActiveVertexCount() const override { return m_usActive; }
    void CalculateNormals() override {}
    // Moves the last active particle into slot usIndex; one particle fewer is active.
    virtual void RemoveParticle(uint16_t usIndex);

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool m_bRotating = false;
    float* m_pfRadii = nullptr;
    uint16_t m_usActive = 0;
    float* m_pfSizes = nullptr;
    Quaternion* m_pkRotations = nullptr;
};

typedef NiPointer<NiParticlesData> NiParticlesDataPtr;
