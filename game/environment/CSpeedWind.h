#pragma once
// The wind that moves the trees: damped controllers chase random targets, so the wind never
// repeats and follows strength changes smoothly. Each step yields a few wind matrices (bend and
// vibration of the branches) and two tables of leaf angles (rocking and rustling). Its
// parameters come from a small text file ("Init/SpeedWind.ini").
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// One damped chaser: each step moves the value towards the target.
struct WindController
{
    double value = 0.0;
    double target = 0.0;
    double p = 1.0;
    double i = 0.0;
    double d = 0.0;
    double a = 0.0;
    double lastError = 0.0;
    double lastDelta = 0.0;
    double integral = 0.0;
    bool started = false;
    double lastStep = 0.0;

    double Step(double step);
    void SetValue(double v)
    {
        value = v;
        lastError = 0.0;
        lastDelta = 0.0;
    }
    void SetTarget(double t) { target = t; }
    void SetCoefficients(const float c[4])
    {
        p = c[0];
        i = c[1];
        d = c[2];
        a = c[3];
    }
    // Value, target, memory and the started flag back to zero; the coefficients stay.
    void Clear();
};

// The parameter record, in file order. Controllers are p, i, d, a; pairs low/high or min/max.
struct SpeedWindParams
{
    int32_t NumMatrices = 4;
    float BendLowWind[4] = {3.0f, 0.0f, 0.0f, 0.1f};
    float BendHighWind[4] = {3.0f, 0.0f, 0.0f, 0.1f};
    float VibrationLowWind[4] = {1.0f, 0.0f, 0.0f, 0.001f};
    float VibrationHighWind[4] = {10.0f, 0.0f, 0.0f, 0.1f};
    float VibrationFrequency[2] = {50.0f, 1000.0f};
    float VibrationAngles[2] = {4.0f, 3.0f};
    float MaxBendAngle = 60.0f;
    float BranchStrengthExponent = 3.0f;
    float GustStrength[2] = {0.05f, 0.45f};
    float GustDuration[2] = {0.5f, 5.0f};
    float GustsPerMinute = 15.0f;
    float GustResponsiveness[4] = {2.0f, 0.0f, 0.0f, 0.001f};
    float LeafStrengthExponent = 5.0f;
    int32_t NumLeafAngles = 6;
    float RockLowWind[4] = {0.2f, 0.01f, 0.0f, 0.0f};
    float RustleLowWind[4] = {0.5f, 0.05f, 0.0f, 0.0f};
    float RockHighWind[4] = {0.2f, 0.01f, 1.0f, 0.0f};
    float RustleHighWind[4] = {3.0f, 6.0f, 1.0f, 0.0f};
    float RockFrequency[2] = {10.0f, 50.0f};
    float RustleFrequency[2] = {50.0f, 500.0f};
    float RockAngles[2] = {4.0f, 2.0f};
    float RustleAngles[2] = {3.0f, 5.0f};

    bool operator==(const SpeedWindParams& other) const;
};

class CSpeedWind
{
public:
    // The counts a file may give: the tables are sized from them.
    static constexpr int32_t kMaxMatrices = 256;
    static constexpr int32_t kMaxLeafAngles = 256;
    // The longest line the reader takes (without its line break).
    static constexpr size_t kMaxLineLength = 2046;

    struct WindMatrixState
    {
        float matrix[16] = {};
        float horizontal = 0.0f;
        float strength = 0.0f;
        float bendAngle = 0.0f; // degrees
        float heading = 0.0f;   // radians
        WindController bend;
        WindController direction;
        WindController vibrationX;
        WindController vibrationY;
    };

    CSpeedWind();
    explicit CSpeedWind(const SpeedWindParams& params);
    CSpeedWind(const CSpeedWind& other);
    CSpeedWind& operator=(const CSpeedWind&) = delete;

    // Stores the record; the matrix and leaf states are rebuilt only when a count changed.
    void SetParams(const SpeedWindParams& params);
    const SpeedWindParams& GetParams() const { return m_Params; }

    // All or nothing: the parameters in force change only when the whole file was understood.
    bool Load(std::istream* stream);
    bool LoadFromFile(const std::string& path);
    bool Save(const std::string& path) const;
    const std::string& GetError() const { return m_Error; }
    const std::string& GetWarnings() const { return m_Warnings; }

    // Restarts every motion; the next Advance moves nothing.
    void Reset();
    // One step at game time `time` (seconds) with the strength 0..1 and the wind direction;
    // returns the strength with gusts.
    float Advance(float time, float strength, float x, float y, float z);
    // Hands the matrices to the tree library as its wind matrices 0 .. NumMatrices - 1.
    void ApplyWindMatrices() const;

    int32_t GetNumMatrices() const { return static_cast<int32_t>(m_Matrices.size()); }
    const float* GetMatrix(int32_t index) const;
    const WindMatrixState& GetMatrixState(int32_t index) const { return m_Matrices[index]; }
    // 0: rocking, 1: rustling.
    const float* GetLeafAngleTable(int32_t which) const;
    int32_t GetNumLeafAngles() const { return static_cast<int32_t>(m_RockAngles.size()); }
    const WindController& GetLeafController(int32_t which, int32_t index) const
    {
        return which == 0 ? m_RockStates[index] : m_RustleStates[index];
    }
    const WindController& GetGust() const { return m_Gust; }
    float GetStrength() const { return m_Strength; }
    float GetBranchFactor() const { return m_BranchFactor; }
    float GetLeafFactor() const { return m_LeafFactor; }
    float GetStep() const { return m_Step; }
    float GetNextGustTime() const { return m_NextGustTime; }

private:
    void Rebuild();
    void AdvanceLeaves(std::vector<float>& table, std::vector<WindController>& states,
                       const float low[4], const float high[4], const float frequency[2],
                       const float angles[2], double step);

    SpeedWindParams m_Params;
    float m_Time = 0.0f;
    float m_Step = 0.0f;
    float m_Strength = 0.0f;
    float m_BranchFactor = 0.0f;
    float m_LeafFactor = 0.0f;
    bool m_FirstStep = true;
    float m_NextGustTime = 0.0f;
    WindController m_Gust;
    std::string m_Error;
    std::string m_Warnings;
    std::vector<WindMatrixState> m_Matrices;
    std::vector<float> m_RockAngles;
    std::vector<float> m_RustleAngles;
    std::vector<WindController> m_RockStates;
    std::vector<WindController> m_RustleStates;
};
