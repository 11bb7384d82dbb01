/*
 * Simulates wind for trees: a clock, a base strength and a direction vector drive feedback
 * controllers, whose values become rotation matrices for the branches and two tables of angles for
 * the leaves. Each Advance settles the gust first, because the strength and blend factors derived
 * from it feed the vibration, bend and leaf targets, and the matrices are built last.
 * ApplyWindMatrices is a separate call that passes the finished matrices to the tree library, so
 * it belongs after Advance. Settings come in through SetParams, directly or from Load, which
 * parses into a record of its own and hands it over when no line was refused. Tables are sized in
 * Rebuild, while Reset restarts the motion in the tables that exist.
 */
#include "game/environment/CSpeedWind.h"

#include "game/data/SafeFile.h"
#include "platform/speedtree/CSpeedTreeRT.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <numbers>
#include <sstream>

namespace
{
// Longest time step in seconds that the simulation takes. Advance and WindController::Step both
// cap with it, so after a long frame the wind lags behind the clock instead of jumping.
constexpr double kMaxStep = 0.03;
constexpr double kPi = std::numbers::pi;

double Random01()
{
    // A draw of 32767 gives exactly 1.0, so the upper end is included.
    return static_cast<double>(platform::CrtRand()) / 32767.0;
}

// a + (b - a) * t, member by member.
void Blend(const float a[4], const float b[4], double t, float out[4])
{
    // t is not clamped here: 0 gives a, 1 gives b, and a value above 1 extrapolates past b.
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<float>(a[k] + (b[k] - a[k]) * t);
}

void Scaled(const float a[4], float factor, float out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = a[k] * factor;
}

// Row-major: element (row, col) is at row * 4 + col. The work is done in doubles and narrowed to
// float once, when Advance stores the result.
typedef double Matrix[16];

// Rotation about the axis (x, y, z), which must have length 1, since the formula does not
// normalise it. The layout suits points written as row vectors: 90 degrees about Z gives a first
// row of 0, 1, 0, so the X axis turns onto Y.
void AxisRotation(double x, double y, double z, double degrees, Matrix m)
{
    const double t = degrees * kPi / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double k = 1.0 - c;
    const double rows[16] = {c + x * x * k,
                             x * y * k + z * s,
                             x * z * k - y * s,
                             0.0,
                             x * y * k - z * s,
                             c + y * y * k,
                             y * z * k + x * s,
                             0.0,
                             x * z * k + y * s,
                             y * z * k - x * s,
                             c + z * z * k,
                             0.0,
                             0.0,
                             0.0,
                             0.0,
                             1.0};
    std::copy(rows, rows + 16, m);
}

// m = R * m with R the rotation by `degrees` about the X (axis 0) or Y (axis 1) axis.
void RotateAbout(int axis, double degrees, Matrix m)
{
    const double t = degrees * kPi / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    Matrix r = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (axis == 0)
    {
        // The signs follow the layout of AxisRotation, with the sine above the diagonal for X and
        // below it for Y; the two must agree because their results are multiplied together.
        r[5] = c, r[6] = s, r[9] = -s, r[10] = c;
    }
    else
    {
        r[0] = c, r[2] = -s, r[8] = s, r[10] = c;
    }
    // The product needs its own storage: each element of m is read for several sums and would be
    // spoiled by writing in place.
    Matrix out;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += r[row * 4 + k] * m[k * 4 + col];
            out[row * 4 + col] = sum;
        }
    std::copy(out, out + 16, m);
}

// The keys of the file: one entry per value, pointing into a record.
enum class Kind
{
    Int,
    Float
};
// The kind tells which type the untyped pointer refers to, int32_t for Int and float for Float;
// code that reads or writes through it must check the kind first.
struct Key
{
    std::string name;
    Kind kind;
    void* value;
};

// The pointers refer to the caller's record, so the list must not outlive it. The order of entries
// is the same on each call, which lets operator== pair two lists by index. A new setting needs an
// entry here to be loaded and compared, and a line in Save to be written.
std::vector<Key> Keys(SpeedWindParams& p)
{
    std::vector<Key> keys;
    auto one = [&](const char* name, float& v) { keys.push_back({name, Kind::Float, &v}); };
    auto quad = [&](const std::string& name, float(&v)[4])
    {
        keys.push_back({name + ".p", Kind::Float, &v[0]});
        keys.push_back({name + ".i", Kind::Float, &v[1]});
        keys.push_back({name + ".d", Kind::Float, &v[2]});
        keys.push_back({name + ".a", Kind::Float, &v[3]});
    };
    auto pair = [&](const std::string& name, float(&v)[2], const char* lo, const char* hi)
    {
        keys.push_back({name + lo, Kind::Float, &v[0]});
        keys.push_back({name + hi, Kind::Float, &v[1]});
    };
    keys.push_back({"NumMatrices", Kind::Int, &p.NumMatrices});
    quad("BendLowWind", p.BendLowWind);
    quad("BendHighWind", p.BendHighWind);
    quad("VibrationLowWind", p.VibrationLowWind);
    quad("VibrationHighWind", p.VibrationHighWind);
    pair("VibrationFrequency", p.VibrationFrequency, ".low", ".high");
    pair("VibrationAngles", p.VibrationAngles, ".low", ".high");
    one("MaxBendAngle", p.MaxBendAngle);
    one("BranchStrengthExponent", p.BranchStrengthExponent);
    pair("GustStrength", p.GustStrength, ".min", ".max");
    pair("GustDuration", p.GustDuration, ".min", ".max");
    one("GustsPerMinute", p.GustsPerMinute);
    quad("GustResponsiveness", p.GustResponsiveness);
    one("LeafStrengthExponent", p.LeafStrengthExponent);
    keys.push_back({"NumLeafAngles", Kind::Int, &p.NumLeafAngles});
    quad("RockLowWind", p.RockLowWind);
    quad("RustleLowWind", p.RustleLowWind);
    quad("RockHighWind", p.RockHighWind);
    quad("RustleHighWind", p.RustleHighWind);
    pair("RockFrequency", p.RockFrequency, ".low", ".high");
    pair("RustleFrequency", p.RustleFrequency, ".low", ".high");
    pair("RockAngles", p.RockAngles, ".low", ".high");
    pair("RustleAngles", p.RustleAngles, ".low", ".high");
    return keys;
}

void Warn(std::string& warnings, const char* message, size_t line, const std::string& text)
{
    warnings += message;
    warnings += " [line ";
    warnings += std::to_string(line);
    warnings += ", '";
    warnings += text;
    warnings += "']\n";
}
} // namespace

// One step of a proportional, integral and derivative controller with an optional limit on how
// fast its speed may change. The error is already multiplied by the step: with target 10, value 0
// and step 0.02 it is 0.2, and p = 2 contributes 0.4 to the movement.
double WindController::Step(double step)
{
    // A zero step must leave the state alone; otherwise the stored error would become 0 and the
    // next derivative term would be taken against it.
    if (step == 0.0)
        return value;
    step = std::min(step, kMaxStep);
    const double error = (target - value) * step;
    integral += error;
    // The derivative term is left out until a first error has been stored, as there is nothing to
    // compare with.
    double delta =
        p * error + i * integral * step + (started ? d * (lastError - error) * step : 0.0);
    started = true;
    lastError = error;
    if (a != 0.0)
    {
        // The movement expected at unchanged speed: a last movement of 0.1 over 0.01 s becomes 0.2
        // over 0.02 s. With a = 100 the limit is 100 * 0.02 * 0.02 = 0.04, so the new movement is
        // held between 0.16 and 0.24.
        const double expected = lastDelta * (lastStep != 0.0 ? step / lastStep : 1.0);
        lastStep = step;
        const double limit = a * step * step;
        delta = std::clamp(delta, expected - std::fabs(limit), expected + std::fabs(limit));
    }
    value += delta;
    lastDelta = delta;
    return value;
}

// Coefficients stay as they are. lastStep also stays, which has no effect on the next step:
// lastDelta is 0, so the expected movement is 0 whatever the ratio.
void WindController::Clear()
{
    value = target = lastError = lastDelta = integral = 0.0;
    started = false;
}

bool SpeedWindParams::operator==(const SpeedWindParams& other) const
{
    // Keys needs records it can point into for writing, hence the copies. Comparing field by field
    // through the list also keeps any padding bytes out of the result.
    SpeedWindParams a = *this;
    SpeedWindParams b = other;
    const std::vector<Key> ka = Keys(a);
    const std::vector<Key> kb = Keys(b);
    for (size_t k = 0; k < ka.size(); ++k)
    {
        if (ka[k].kind == Kind::Int
                ? *static_cast<int32_t*>(ka[k].value) != *static_cast<int32_t*>(kb[k].value)
                : *static_cast<float*>(ka[k].value) != *static_cast<float*>(kb[k].value))
            return false;
    }
    return true;
}

CSpeedWind::CSpeedWind()
{
    m_Gust.SetCoefficients(m_Params.GustResponsiveness);
}

CSpeedWind::CSpeedWind(const SpeedWindParams& params) : CSpeedWind()
{
    SetParams(params);
}

// Settings, clock, strengths and gust carry over, but the branch and leaf controllers do not:
// Rebuild gives the copy fresh ones at rest, and its first Advance takes a zero step.
CSpeedWind::CSpeedWind(const CSpeedWind& other)
    : m_Params(other.m_Params), m_Time(other.m_Time), m_Step(other.m_Step),
      m_Strength(other.m_Strength), m_BranchFactor(other.m_BranchFactor),
      m_LeafFactor(other.m_LeafFactor), m_NextGustTime(other.m_NextGustTime), m_Gust(other.m_Gust),
      m_Error(other.m_Error), m_Warnings(other.m_Warnings)
{
    Rebuild();
}

void CSpeedWind::SetParams(const SpeedWindParams& params)
{
    SpeedWindParams bounded = params;
    // Counts outside the tables' room are never sized: the loader refuses them already.
    bounded.NumMatrices = std::clamp(bounded.NumMatrices, 0, kMaxMatrices);
    bounded.NumLeafAngles = std::clamp(bounded.NumLeafAngles, 0, kMaxLeafAngles);
    // The table sizes are compared as well as the counts, because the default constructor leaves
    // the tables unbuilt and the counts alone could already match. When nothing changes size the
    // controllers keep their motion, and Advance gives them the new coefficients.
    const bool same = bounded.NumMatrices == m_Params.NumMatrices &&
                      bounded.NumLeafAngles == m_Params.NumLeafAngles &&
                      static_cast<int32_t>(m_Matrices.size()) == bounded.NumMatrices &&
                      static_cast<int32_t>(m_RockAngles.size()) == bounded.NumLeafAngles;
    m_Params = bounded;
    m_Gust.SetCoefficients(m_Params.GustResponsiveness);
    if (!same)
        Rebuild();
}

void CSpeedWind::Rebuild()
{
    float direction[4];
    // The heading controllers use a quarter of the bend coefficients, so they respond more gently
    // than the bend. Reset and Advance apply the same factor and must stay in step with this one.
    Scaled(m_Params.BendLowWind, 0.25f, direction);
    m_Matrices.assign(static_cast<size_t>(m_Params.NumMatrices), WindMatrixState());
    for (WindMatrixState& state : m_Matrices)
    {
        state.bend = WindController();
        state.bend.SetCoefficients(m_Params.BendLowWind);
        state.direction.SetCoefficients(direction);
        state.vibrationX.SetCoefficients(m_Params.VibrationLowWind);
        state.vibrationY.SetCoefficients(m_Params.VibrationLowWind);
    }
    const auto count = static_cast<size_t>(m_Params.NumLeafAngles);
    m_RockAngles.assign(count, 0.0f);
    m_RustleAngles.assign(count, 0.0f);
    m_RockStates.assign(count, WindController());
    m_RustleStates.assign(count, WindController());
    for (WindController& c : m_RockStates)
        c.SetCoefficients(m_Params.RockLowWind);
    for (WindController& c : m_RustleStates)
        c.SetCoefficients(m_Params.RustleLowWind);
    // The next Advance then takes a zero step, so time that passed before the rebuild does not
    // move the new controllers.
    m_FirstStep = true;
}

// Returns the controllers to rest with their low wind coefficients, without resizing anything. The
// angle tables and matrices keep their old contents until the next Advance writes them.
void CSpeedWind::Reset()
{
    float direction[4];
    Scaled(m_Params.BendLowWind, 0.25f, direction);
    for (WindMatrixState& state : m_Matrices)
    {
        state.bend.SetCoefficients(m_Params.BendLowWind);
        state.direction.SetCoefficients(direction);
        state.vibrationX.SetCoefficients(m_Params.VibrationLowWind);
        state.vibrationY.SetCoefficients(m_Params.VibrationLowWind);
        for (WindController* c :
             {&state.bend, &state.direction, &state.vibrationX, &state.vibrationY})
            c->Clear();
    }
    auto resetLeaves = [](std::vector<WindController>& states, const float low[4])
    {
        for (WindController& c : states)
        {
            c.SetCoefficients(low);
            c.Clear();
            // Set after Clear, which zeroes the target. The range is -10 to 10 degrees, a draw of
            // 0.75 giving 5, so the leaves start out of step with one another.
            c.target = Random01() * 20.0 - 10.0;
        }
    };
    resetLeaves(m_RockStates, m_Params.RockLowWind);
    resetLeaves(m_RustleStates, m_Params.RustleLowWind);
    m_Gust.Clear();
    // The clock may start again from 0 (a new game): a gust time of the old clock would hold
    // every gust back until the new one caught up with it.
    m_NextGustTime = 0.0f;
    m_FirstStep = true;
}

// Moves the wind to the given time and returns the strength with the gust included, within 0 to 1.
// The vector (x, y, z) need not have length 1, since only its angles are used.
float CSpeedWind::Advance(float time, float strength, float x, float y, float z)
{
    const SpeedWindParams& p = m_Params;
    // A clock that runs backwards (a new game) moves nothing rather than running the wind back.
    double step = std::clamp(static_cast<double>(time) - m_Time, 0.0, kMaxStep);
    m_Time = time;
    if (m_FirstStep)
    {
        // m_Time does not yet hold a usable previous time. With a zero step the controllers hold
        // their values, and the chances below are 0, so no gust or vibration starts.
        step = 0.0;
        m_FirstStep = false;
    }
    m_Step = static_cast<float>(step);

    // Gusts.
    if (time > m_NextGustTime)
    {
        // Past the end of the last gust the target falls back to 0, unless a new gust begins at
        // once. The rate per minute becomes a chance per step: 6 gusts a minute at a step of 0.03
        // give 6 / 60 * 0.03 = 0.003.
        m_Gust.SetTarget(0.0);
        if (Random01() < p.GustsPerMinute / 60.0 * step)
        {
            double gust = p.GustStrength[0] + Random01() * (p.GustStrength[1] - p.GustStrength[0]);
            if (strength + gust > 1.0)
                gust = 1.0 - strength;
            // The gust is cut to fit under full strength: 0.5 on top of a base of 0.8 becomes 0.2.
            // Its end time then keeps the block above from running, which holds the target for the
            // gust's duration.
            m_Gust.SetTarget(gust);
            m_NextGustTime = static_cast<float>(
                time + p.GustDuration[0] + Random01() * (p.GustDuration[1] - p.GustDuration[0]));
        }
    }
    // Clamped again because the controller can overshoot its target even though the target itself
    // fits.
    m_Strength = static_cast<float>(std::clamp(m_Gust.Step(step) + strength, 0.0, 1.0));
    // Taken from the base strength without the gust, unlike the leaf factor below. A gust
    // therefore changes how far branches bend, through m_Strength, but not which blend of
    // coefficients they use.
    m_BranchFactor = static_cast<float>(std::pow(strength, p.BranchStrengthExponent));
    // m_Strength is at most 1, so the cap matters when the exponent is negative.
    m_LeafFactor = std::min(1.0f, static_cast<float>(std::pow(m_Strength, p.LeafStrengthExponent)));

    // Vibration.
    const double branch = m_BranchFactor;
    float vibration[4];
    Blend(p.VibrationLowWind, p.VibrationHighWind, branch, vibration);
    for (WindMatrixState& state : m_Matrices)
    {
        const double chance = (p.VibrationFrequency[0] +
                               (p.VibrationFrequency[1] - p.VibrationFrequency[0]) * branch) /
                              60.0 * step;
        if (Random01() < chance)
        {
            // Each axis gets its own draw, spread evenly over both directions: with amplitude 4, a
            // draw of 0.25 gives -4 + 2 = -2 degrees.
            const double amplitude =
                p.VibrationAngles[0] + (p.VibrationAngles[1] - p.VibrationAngles[0]) * branch;
            state.vibrationX.SetTarget(-amplitude + Random01() * 2.0 * amplitude);
            state.vibrationY.SetTarget(-amplitude + Random01() * 2.0 * amplitude);
        }
        state.vibrationX.SetCoefficients(vibration);
        state.vibrationY.SetCoefficients(vibration);
    }

    // Targets.
    if (!m_Matrices.empty())
    {
        // The share of the vector that lies in the XY plane: (3, 0, 4) gives 3 / 5 = 0.6. A
        // vertical or zero vector gives practically 0, which leaves the heading where it was.
        const double horizontal = std::fabs(std::sin(std::atan2(-std::sqrt(x * x + y * y), z)));
        // The heading, in radians, is that of the bend axis, a quarter turn from the wind. Wind
        // along +X gives the Y axis, and a positive bend about Y tips an upright point towards +X.
        const double heading = std::atan2(y, x) + kPi / 2.0;
        float bend[4];
        Blend(p.BendLowWind, p.BendHighWind, branch, bend);
        float direction[4];
        Scaled(bend, 0.25f, direction);
        for (WindMatrixState& state : m_Matrices)
        {
            state.horizontal = static_cast<float>(horizontal);
            state.strength = m_Strength;
            const double old = state.direction.target;
            // Moves the old target towards the new heading by the horizontal share, then takes the
            // short way round. From 4.5 to -1.5 at full share, the target is more than half a turn
            // below, so 2 pi is added: 4.78, a turn of 0.28 instead of 6. Targets can thus run
            // past one full turn, which cos and sin absorb.
            double target = old + horizontal * (heading - old);
            if (target > old + kPi)
                target -= 2.0 * kPi;
            else if (target < old - kPi)
                target += 2.0 * kPi;
            state.direction.SetTarget(target);
            state.direction.SetCoefficients(direction);
            state.bend.SetTarget(m_Strength * p.MaxBendAngle);
            state.bend.SetCoefficients(bend);
        }
    }

    // Leaves.
    AdvanceLeaves(m_RockAngles, m_RockStates, p.RockLowWind, p.RockHighWind, p.RockFrequency,
                  p.RockAngles, step);
    AdvanceLeaves(m_RustleAngles, m_RustleStates, p.RustleLowWind, p.RustleHighWind,
                  p.RustleFrequency, p.RustleAngles, step);

    // Matrices.
    for (WindMatrixState& state : m_Matrices)
    {
        state.bendAngle = static_cast<float>(state.bend.Step(step));
        state.heading = static_cast<float>(state.direction.Step(step));
        Matrix m;
        AxisRotation(std::cos(state.heading), std::sin(state.heading), 0.0, state.bendAngle, m);
        // Each rotation is multiplied in from the left, so for row vectors the Y vibration acts
        // first, then the X vibration, and the bend last.
        RotateAbout(0, state.vibrationX.Step(step), m);
        RotateAbout(1, state.vibrationY.Step(step), m);
        for (int k = 0; k < 16; ++k)
            state.matrix[k] = static_cast<float>(m[k]);
    }
    return m_Strength;
}

// Moves one table of leaf angles. A target of exactly 0 marks a leaf that is free to start a
// swing; any other target is held until the angle comes within 0.5 degrees of it, and then the
// leaf is sent back to 0. The table and the states must have equal length, which Rebuild ensures.
void CSpeedWind::AdvanceLeaves(std::vector<float>& table, std::vector<WindController>& states,
                               const float low[4], const float high[4], const float frequency[2],
                               const float angles[2], double step)
{
    const double leaf = m_LeafFactor;
    float coefficients[4];
    Blend(low, high, leaf, coefficients);
    for (size_t k = 0; k < states.size(); ++k)
    {
        WindController& c = states[k];
        if (c.target == 0.0)
        {
            if (Random01() < (frequency[0] + (frequency[1] - frequency[0]) * leaf) / 60.0 * step)
            {
                const double amplitude = angles[0] + (angles[1] - angles[0]) * leaf;
                c.SetTarget(-amplitude + Random01() * 2.0 * amplitude);
            }
        }
        else if (std::fabs(c.value - c.target) < 0.5)
            c.SetTarget(0.0);
        table[k] = static_cast<float>(c.Step(step));
        // Set after the step, so a blend takes effect on the next call, and the first call after
        // Rebuild or Reset uses the low wind coefficients.
        c.SetCoefficients(coefficients);
    }
}

// The library call is static, so the matrices are set for the library as a whole and not for one
// tree. Matrix k goes to slot k.
void CSpeedWind::ApplyWindMatrices() const
{
    for (size_t k = 0; k < m_Matrices.size(); ++k)
        CSpeedTreeRT::SetWindMatrix(static_cast<uint32_t>(k), m_Matrices[k].matrix);
}

// Null when the index is out of range. The pointer lasts until the tables are rebuilt.
const float* CSpeedWind::GetMatrix(int32_t index) const
{
    if (index < 0 || index >= GetNumMatrices())
        return nullptr;
    return m_Matrices[static_cast<size_t>(index)].matrix;
}

const float* CSpeedWind::GetLeafAngleTable(int32_t which) const
{
    // Any value other than 0 selects the rustle table. The pointer holds until a rebuild, and must
    // not be read when there are no leaf angles.
    return which == 0 ? m_RockAngles.data() : m_RustleAngles.data();
}

// Reads name=value lines. Parsing goes on after a refused line so that the warnings cover the
// whole file, but a single refusal leaves the current settings untouched. Settings that the file
// omits take the defaults of SpeedWindParams, not the values in use.
bool CSpeedWind::Load(std::istream* stream)
{
    m_Error.clear();
    m_Warnings.clear();
    if (!stream || !*stream)
    {
        m_Error = "NULL stream passed to CSpeedWind::Load( )";
        return false;
    }
    SpeedWindParams params;
    const std::vector<Key> keys = Keys(params);
    std::string line;
    size_t number = 0;
    bool refused = false;
    // Read a character at a time up to the line break, keeping at most one character past the
    // longest line, so that no line can grow the buffer without bound.
    std::streambuf* buffer = stream->rdbuf();
    bool end = false;
    while (!end)
    {
        line.clear();
        bool tooLong = false;
        for (;;)
        {
            // Kept as an int, so that a byte of 255 stays distinct from the end of the file.
            const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
            if (c == std::char_traits<char>::eof())
            {
                end = true;
                break;
            }
            if (c == '\n')
                break;
            if (line.size() <= kMaxLineLength)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        // A line break at the very end does not count as one more line, while a last line without
        // a break is still parsed.
        if (end && line.empty() && !tooLong)
            break;
        ++number;
        // Removed before the length check: the one extra character the buffer allows leaves room
        // for this, so a line of exactly the longest length passes with either kind of line
        // ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (tooLong || line.size() > kMaxLineLength)
        {
            // The text is cut so that the warning stays short.
            Warn(m_Warnings, "Line too long", number, line.substr(0, 64) + "...");
            refused = true;
            continue;
        }
        // Section headings are skipped without being remembered, which works because every key
        // name is unique in the whole file.
        if (line.empty() || line[0] == ' ' || line[0] == '[')
            continue;
        const size_t equals = line.find('=');
        const Key* key = nullptr;
        if (equals != std::string::npos)
        {
            // The name must match exactly, including case, with no space before the equals sign.
            const std::string name = line.substr(0, equals);
            for (const Key& k : keys)
                if (k.name == name)
                    key = &k;
        }
        if (!key)
        {
            Warn(m_Warnings, "Unrecognized token", number, line);
            refused = true;
            continue;
        }
        const char* text = line.c_str() + equals + 1;
        if (key->kind == Kind::Int)
        {
            // strtoll sets errno on overflow but does not clear it on success, so an older error
            // would otherwise refuse a good line.
            errno = 0;
            const long long value = std::strtoll(text, nullptr, 10);
            // The two counts have different limits, and the address of the field tells which one
            // this is. The check comes before the value is narrowed to 32 bits.
            const int32_t limit = key->value == &params.NumMatrices ? kMaxMatrices : kMaxLeafAngles;
            if (errno == ERANGE || value < 0 || value > limit)
            {
                Warn(m_Warnings, "Count out of range", number, line);
                refused = true;
                continue;
            }
            *static_cast<int32_t*>(key->value) = static_cast<int32_t>(value);
        }
        else
        {
            const float value = std::strtof(text, nullptr);
            // Catches numbers too large for a float, which strtof returns as infinity, as well as
            // the words inf and nan.
            if (!std::isfinite(value))
            {
                Warn(m_Warnings, "Value out of range", number, line);
                refused = true;
                continue;
            }
            *static_cast<float*>(key->value) = value;
        }
    }
    if (refused)
        return false;
    SetParams(params);
    return true;
}

bool CSpeedWind::LoadFromFile(const std::string& path)
{
    // Binary mode leaves carriage returns in the text on every platform; Load strips them itself.
    std::ifstream file(platform::ResolvePath(path), std::ios::binary);
    if (!file)
    {
        // Load, which normally clears the old warnings, is not reached on this path.
        m_Warnings.clear();
        m_Error = "Failed to open '" + path + "'";
        return false;
    }
    return Load(&file);
}

// Writes the names that Keys lists, grouped under headings that Load skips. The whole text is
// built in memory before the file is touched, and any outcome but Saved counts as failure.
bool CSpeedWind::Save(const std::string& path) const
{
    const SpeedWindParams& p = m_Params;
    std::ostringstream out;
    auto quad = [&](const char* name, const float(&v)[4])
    {
        out << name << ".p=" << v[0] << '\n'
            << name << ".i=" << v[1] << '\n'
            << name << ".d=" << v[2] << '\n'
            << name << ".a=" << v[3] << '\n';
    };
    // Here the suffixes carry the equals sign, unlike those passed to the helper of the same name
    // in Keys.
    auto pair = [&](const char* name, const float(&v)[2], const char* lo, const char* hi) {
        out << name << lo << v[0] << '\n' << name << hi << v[1] << '\n';
    };
    auto lowHigh = [&](const char* name, const float(&v)[2]) { pair(name, v, ".low=", ".high="); };
    out << "[General]\n"
        << "BranchStrengthExponent=" << p.BranchStrengthExponent << '\n'
        << "LeafStrengthExponent=" << p.LeafStrengthExponent << '\n'
        << "NumLeafAngles=" << p.NumLeafAngles << '\n'
        << "NumMatrices=" << p.NumMatrices << '\n';
    out << "\n[Bend Angle]\n"
        << "MaxBendAngle=" << p.MaxBendAngle << '\n';
    quad("BendLowWind", p.BendLowWind);
    quad("BendHighWind", p.BendHighWind);
    out << "\n[Vibration]\n";
    lowHigh("VibrationAngles", p.VibrationAngles);
    lowHigh("VibrationFrequency", p.VibrationFrequency);
    quad("VibrationLowWind", p.VibrationLowWind);
    quad("VibrationHighWind", p.VibrationHighWind);
    out << "\n[Gusts]\n"
        << "GustsPerMinute=" << p.GustsPerMinute << '\n';
    pair("GustStrength", p.GustStrength, ".min=", ".max=");
    pair("GustDuration", p.GustDuration, ".min=", ".max=");
    quad("GustResponsiveness", p.GustResponsiveness);
    out << "\n[Leaf Rocking]\n";
    lowHigh("RockAngles", p.RockAngles);
    lowHigh("RockFrequency", p.RockFrequency);
    quad("RockLowWind", p.RockLowWind);
    quad("RockHighWind", p.RockHighWind);
    out << "\n[Leaf Rustling]\n";
    lowHigh("RustleAngles", p.RustleAngles);
    lowHigh("RustleFrequency", p.RustleFrequency);
    quad("RustleLowWind", p.RustleLowWind);
    quad("RustleHighWind", p.RustleHighWind);
    return SaveFileSafely(path, out.str()) == SafeSaveResult::Saved;
}
