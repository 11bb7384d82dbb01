// The wind: its parameter file (line rules, warnings, all or nothing, bounded counts, save),
// the controllers, gusts, matrices and leaf angles from a seeded generator.
#include "game/environment/CSpeedWind.h"

#include "game/environment/tests/EnvironmentTestSupport.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Returns the verdict of Load while the caller keeps the wind object, so its parameters, warnings
// and error text can be read after a refusal as well as after a success.
bool LoadText(CSpeedWind& wind, const std::string& text)
{
    std::istringstream stream(text);
    return wind.Load(&stream);
}

// Binary mode keeps the line ends as they are on disk, because the save test compares the text
// byte for byte. A file that can't be opened gives an empty string, which then fails the caller's
// comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}
} // namespace

// Each text goes into a fresh wind, and the verdict is checked together with the exact warnings.
// Later blocks check how the accepted values are converted and what absent keys give.
TEST(SpeedWindFile, LineRulesAndConversions)
{
    struct Case
    {
        const char* text;
        bool loads;
        const char* warnings;
    };
    // Blank lines, CR LF ends and lines that start with a space pass without a warning. A space
    // before the equals sign spoils the key, a '#' starts no comment, and keys must match in case.
    // The last case has two bad lines and expects two warnings, so reading goes on after the first
    // one.
    const Case cases[] = {
        {"[General]\n", true, ""},
        {"", true, ""},
        {"[General]\r\nNumMatrices=4.7\r\n  indented line\r\n\r\nMaxBendAngle=45 degrees\n", true,
         ""},
        {"NumMatrices =4\n", false, "Unrecognized token [line 1, 'NumMatrices =4']\n"},
        {"[General]\n# a comment\nMaxBendAngle=2\n", false,
         "Unrecognized token [line 2, '# a comment']\n"},
        {"maxbendangle=2\nNoEquals\n", false,
         "Unrecognized token [line 1, 'maxbendangle=2']\nUnrecognized token [line 2, "
         "'NoEquals']\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CSpeedWind wind;
        EXPECT_EQ(LoadText(wind, c.text), c.loads);
        EXPECT_EQ(wind.GetWarnings(), c.warnings);
        // Refused lines are reported through the warnings alone; the error text belongs to stream
        // and file failures.
        EXPECT_EQ(wind.GetError(), "");
    }
    CSpeedWind wind;
    // The number at the start of the value counts and the rest is dropped: 4.7 becomes the whole
    // number 4, and 45abc becomes 45. The .max key lands in element 1 of its pair, .min in element
    // 0.
    ASSERT_TRUE(LoadText(wind, "NumMatrices=4.7\nMaxBendAngle=45abc\nGustStrength.max=0.25\n"));
    EXPECT_EQ(wind.GetParams().NumMatrices, 4);
    EXPECT_FLOAT_EQ(wind.GetParams().MaxBendAngle, 45.0f);
    EXPECT_FLOAT_EQ(wind.GetParams().GustStrength[1], 0.25f);
    EXPECT_FLOAT_EQ(wind.GetParams().GustStrength[0], 0.05f); // absent: default
    // A file with nothing but a header still counts as loaded: it puts the defaults in force and
    // builds the tables from them, 4 matrices and 6 leaf angles.
    SpeedWindParams defaults;
    CSpeedWind headerOnly;
    ASSERT_TRUE(LoadText(headerOnly, "[General]\n"));
    EXPECT_TRUE(headerOnly.GetParams() == defaults);
    EXPECT_EQ(headerOnly.GetNumMatrices(), 4);
    EXPECT_EQ(headerOnly.GetNumLeafAngles(), 6);
}

// Bad files are refused as a whole and leave the parameters in force.
TEST(SpeedWindFile, RefusedFilesKeepTheParametersInForce)
{
    // The key and its equals sign take 13 characters, so this line is 13 + 2040 = 2053 long, just
    // over the 2046 that the end of this test shows to be accepted.
    const std::string longLine = "MaxBendAngle=" + std::string(2040, '1');
    struct Case
    {
        std::string text;
        // A prefix is enough where the rest of the message would only repeat a long input line.
        std::string warning; // start of the warnings
    };
    const Case cases[] = {
        {"NumMatrices=-1\n", "Count out of range [line 1, 'NumMatrices=-1']\n"},
        {"NumLeafAngles=99999999999999999999\n", "Count out of range [line 1, "},
        {"NumLeafAngles=257\n", "Count out of range [line 1, 'NumLeafAngles=257']\n"},
        {"NumMatrices=1000000\n", "Count out of range [line 1, "},
        {"MaxBendAngle=nan\n", "Value out of range [line 1, "},
        {"GustsPerMinute=1e99\n", "Value out of range [line 1, "},
        {"MaxBendAngle=1\n" + longLine + "\n", "Line too long [line 2, "},
        {longLine + "9", "Line too long [line 1, "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        CSpeedWind wind;
        // These values differ from the defaults of 4, 6 and 60, so a refusal that fell back to the
        // defaults would show up just like one that took over the new file.
        ASSERT_TRUE(LoadText(wind, "NumMatrices=3\nNumLeafAngles=2\nMaxBendAngle=30\n"));
        const SpeedWindParams before = wind.GetParams();
        // The line added after the bad one is valid by itself. It must have no effect either,
        // since a single bad line refuses the whole file.
        EXPECT_FALSE(LoadText(wind, c.text + "MaxBendAngle=10\n"));
        EXPECT_EQ(wind.GetWarnings().substr(0, c.warning.size()), c.warning);
        EXPECT_TRUE(wind.GetParams() == before);
        EXPECT_EQ(wind.GetNumMatrices(), 3);
        EXPECT_EQ(wind.GetNumLeafAngles(), 2);
    }
    // The longest line the reader takes still loads.
    CSpeedWind wind;
    // 15 characters of text and 2031 spaces make 2046 before the line end. The trailing spaces are
    // ignored like other text after a number.
    EXPECT_TRUE(LoadText(wind, "MaxBendAngle=45" + std::string(2046 - 15, ' ') + "\n"));
    // Both ends of the count range: 256 is the largest number of leaf angles, and 0 matrices is a
    // valid request that leaves an empty table.
    EXPECT_TRUE(LoadText(wind, "NumLeafAngles=256\nNumMatrices=0\n"));
    EXPECT_EQ(wind.GetNumLeafAngles(), 256);
    EXPECT_EQ(wind.GetNumMatrices(), 0);
}

// Three failures follow a good load: a null stream, a stream already in a bad state and a missing
// file. The last check shows that none of them touched the parameters.
TEST(SpeedWindFile, StreamAndFileFailures)
{
    CSpeedWind wind;
    ASSERT_TRUE(LoadText(wind, "MaxBendAngle=12\n"));
    EXPECT_FALSE(wind.Load(nullptr));
    EXPECT_EQ(wind.GetError(), "NULL stream passed to CSpeedWind::Load( )");
    std::istringstream bad("MaxBendAngle=1\n");
    // The text itself would load, so the refusal can only come from the state of the stream.
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(wind.Load(&bad));
    EXPECT_FALSE(wind.LoadFromFile("Init/NoSuchWind.ini"));
    EXPECT_EQ(wind.GetError(), "Failed to open 'Init/NoSuchWind.ini'");
    EXPECT_FLOAT_EQ(wind.GetParams().MaxBendAngle, 12.0f);
}

TEST(SpeedWindFile, SaveWritesSixSectionsAndReadsBack)
{
    envtest::WorkFolder();
    CSpeedWind wind;
    // The fractions are sums of powers of two, such as 42.5 and 0.125, so they survive the trip
    // through decimal text exactly and can be compared for equality afterwards.
    ASSERT_TRUE(LoadText(wind, "NumMatrices=2\nNumLeafAngles=9\nMaxBendAngle=42.5\n"
                               "GustDuration.max=7.25\nRustleHighWind.a=0.125\n"));
    ASSERT_TRUE(wind.Save("savedwind.ini"));
    const std::string text = ReadFile("savedwind.ini");
    EXPECT_EQ(text.substr(0, text.find("[Bend Angle]")),
              "[General]\nBranchStrengthExponent=3\nLeafStrengthExponent=5\nNumLeafAngles=9\n"
              "NumMatrices=2\n\n");
    // The search for each piece starts where the last one was found, so the pieces must appear in
    // this order and not merely somewhere in the file.
    size_t at = 0;
    for (const char* section :
         {"\n\n[Bend Angle]\nMaxBendAngle=42.5\nBendLowWind.p=3\n",
          "\n\n[Vibration]\nVibrationAngles.low=4\n",
          "\n\n[Gusts]\nGustsPerMinute=15\nGustStrength.min=0.05\n", "GustDuration.max=7.25\n",
          "\n\n[Leaf Rocking]\nRockAngles.low=4\n", "\n\n[Leaf Rustling]\nRustleAngles.low=3\n",
          "RustleHighWind.a=0.125\n"})
    {
        const size_t found = text.find(section, at);
        ASSERT_NE(found, std::string::npos) << section;
        at = found;
    }
    // The last piece found must also end the file: its start plus its length gives the full size,
    // so nothing may follow it.
    EXPECT_EQ(text.size(), at + std::string("RustleHighWind.a=0.125\n").size());
    // What Save writes has to obey the reader's own line rules, blank lines and headers included,
    // and bring back equal parameters.
    CSpeedWind reread;
    ASSERT_TRUE(reread.LoadFromFile("savedwind.ini")) << reread.GetWarnings();
    EXPECT_TRUE(reread.GetParams() == wind.GetParams());
    EXPECT_FALSE(wind.Save("no/such/folder/wind.ini"));
}

TEST(WindControllerStep, ChasesTheTargetWithinTheLimits)
{
    struct Case
    {
        const char* name;
        double p, i, d, a, step, expected;
    };
    // From value 0 towards target 10.
    const Case cases[] = {
        {"no step", 1, 0, 0, 0, 0.0, 0.0},
        {"proportional", 2, 0, 0, 0, 0.01, 2 * 10 * 0.01},
        {"step capped at 0.03", 2, 0, 0, 0, 0.5, 2 * 10 * 0.03},
        {"integral", 0, 3, 0, 0, 0.02, 3 * (10 * 0.02) * 0.02},
        {"acceleration limit", 2, 0, 0, 0.5, 0.02, 0.5 * 0.02 * 0.02},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindController controller;
        const float coefficients[4] = {float(c.p), float(c.i), float(c.d), float(c.a)};
        controller.SetCoefficients(coefficients);
        controller.SetTarget(10.0);
        EXPECT_NEAR(controller.Step(c.step), c.expected, 1e-6);
        // A zero step must not count as the first one, or the derivative term would start from an
        // error that was never measured.
        EXPECT_EQ(controller.started, c.step != 0.0);
    }
    // The derivative term starts with the second step.
    WindController controller;
    const float pd[4] = {1, 0, 2, 0};
    controller.SetCoefficients(pd);
    controller.SetTarget(1.0);
    const double first = controller.Step(0.01);
    EXPECT_NEAR(first, 0.01, 1e-9);
    // The errors compared are already scaled by the step: 0.01 at first, then (1 - 0.01) × 0.01 =
    // 0.0099. The second move is therefore 0.0099 + 2 × 0.0001 × 0.01 = 0.009902.
    const double error2 = (1.0 - first) * 0.01;
    EXPECT_NEAR(controller.Step(0.01) - first, error2 + 2 * (0.01 - error2) * 0.01, 1e-9);
}

TEST(SpeedWindMotion, FirstStepIsStillAndLongFramesAreCapped)
{
    platform::CrtSrand(7);
    CSpeedWind wind;
    ASSERT_TRUE(LoadText(wind, "[General]\n"));
    // The first call has no earlier time to measure from, so its step is 0 whatever the clock
    // says, and the strength comes back unchanged.
    EXPECT_FLOAT_EQ(wind.Advance(5.0f, 0.5f, 1, 1, 1), 0.5f);
    EXPECT_EQ(wind.GetStep(), 0.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(wind.GetMatrixState(k).bendAngle, 0.0f);
        EXPECT_EQ(wind.GetMatrix(k)[0], 1.0f); // identity
    }
    // Two seconds have passed, but the step is held at 0.03, so a long frame can't throw the
    // controllers far past their targets.
    wind.Advance(7.0f, 0.5f, 1, 1, 1);
    EXPECT_FLOAT_EQ(wind.GetStep(), 0.03f);
    wind.Advance(7.01f, 0.5f, 1, 1, 1);
    EXPECT_NEAR(wind.GetStep(), 0.01f, 1e-5);
    wind.Advance(6.0f, 0.5f, 1, 1, 1); // the clock ran back: no motion
    EXPECT_EQ(wind.GetStep(), 0.0f);
    // After a reset the next call counts as a first one again. Without it, going from 6.0 to 6.02
    // would give a step of 0.02.
    wind.Reset();
    wind.Advance(6.02f, 0.5f, 1, 1, 1);
    EXPECT_EQ(wind.GetStep(), 0.0f);
    for (int which = 0; which < 2; ++which)
        for (int k = 0; k < wind.GetNumLeafAngles(); ++k)
        {
            const double target = wind.GetLeafController(which, k).target;
            EXPECT_GE(target, -10.0);
            EXPECT_LE(target, 10.0);
        }
}

TEST(SpeedWindMotion, GustsNeverLiftTheStrengthAboveOne)
{
    platform::CrtSrand(3);
    CSpeedWind wind;
    // A gust of exactly 0.3 starts on every chance.
    ASSERT_TRUE(LoadText(wind, "GustsPerMinute=1000000\nGustStrength.min=0.3\n"
                               "GustStrength.max=0.3\nGustDuration.min=2\nGustDuration.max=2\n"));
    // This call only sets the clock; the gust can start with the second one, the first that has a
    // step.
    wind.Advance(0.0f, 0.9f, 1, 0, 0);
    wind.Advance(0.02f, 0.9f, 1, 0, 0);
    // 0.9 + 0.3 would reach 1.2, so the gust's target is cut to the 0.1 left below 1. Its length
    // of 2 seconds, counted from 0.02, puts the next chance at 2.02.
    EXPECT_NEAR(wind.GetGust().target, 0.1, 1e-6);
    EXPECT_FLOAT_EQ(wind.GetNextGustTime(), 2.02f);
    for (int k = 2; k < 400; ++k)
        EXPECT_LE(wind.Advance(0.02f * float(k), 0.9f, 1, 0, 0), 1.0f);
    // The expected factor comes from the strength passed in, without the gust: 0.9 to the default
    // exponent 3 is 0.729.
    EXPECT_FLOAT_EQ(wind.GetBranchFactor(), std::pow(0.9f, 3.0f));
    // A new game restarts the clock from 0: after a reset its first moving step may start a
    // gust again rather than wait for the old clock's gust time.
    ASSERT_GT(wind.GetNextGustTime(), 1.0f);
    wind.Reset();
    EXPECT_EQ(wind.GetNextGustTime(), 0.0f);
    wind.Advance(0.0f, 0.5f, 1, 0, 0);
    wind.Advance(0.02f, 0.5f, 1, 0, 0);
    // From 0.5 there is room for the full gust, as 0.5 + 0.3 stays below 1, so nothing is cut this
    // time.
    EXPECT_NEAR(wind.GetGust().target, 0.3, 1e-6);
    EXPECT_FLOAT_EQ(wind.GetNextGustTime(), 2.02f);
    // At a weak strength the gust keeps its full 0.3.
    CSpeedWind calm;
    ASSERT_TRUE(LoadText(calm, "GustsPerMinute=1000000\nGustStrength.min=0.3\n"
                               "GustStrength.max=0.3\n"));
    calm.Advance(0.0f, 0.2f, 1, 0, 0);
    calm.Advance(0.02f, 0.2f, 1, 0, 0);
    EXPECT_NEAR(calm.GetGust().target, 0.3, 1e-6);
}

TEST(SpeedWindMotion, MatricesBendTowardsTheWindAndRepeatWithTheSeed)
{
    auto run = [](uint32_t seed, float x, float y, float z, CSpeedWind& wind)
    {
        // The random numbers come from one generator for the whole process, so it is seeded before
        // each run; equal seeds then give equal draws in the same order.
        platform::CrtSrand(seed);
        // No acceleration limit on the bend, so that it settles within the run.
        ASSERT_TRUE(LoadText(wind, "GustsPerMinute=0\nBendLowWind.a=0\nBendHighWind.a=0\n"));
        // 600 calls at 0.02 seconds apart cover about 12 seconds, and the first of them moves
        // nothing.
        for (int k = 0; k < 600; ++k)
            wind.Advance(0.02f * float(k), 0.6f, x, y, z);
    };
    CSpeedWind a;
    CSpeedWind b;
    run(11, 1, 1, 1, a);
    run(11, 1, 1, 1, b);
    // Exact equality is meant here: the same seed and the same calls must repeat the same
    // arithmetic, so a tolerance would only hide a stray random draw.
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(a.GetMatrix(m)[k], b.GetMatrix(m)[k]);
    for (int which = 0; which < 2; ++which)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(a.GetLeafAngleTable(which)[k], b.GetLeafAngleTable(which)[k]);
    for (int m = 0; m < 4; ++m)
    {
        const CSpeedWind::WindMatrixState& state = a.GetMatrixState(m);
        // Bent by strength × MaxBendAngle about an axis turned a quarter from the wind.
        EXPECT_NEAR(state.bendAngle, 0.6 * 60.0, 1.0);
        // A wind along (1, 1) points at a quarter of pi; the quarter turn to the bend axis adds
        // half of pi, which makes three quarters. The bend itself settles at 0.6 × 60 = 36
        // degrees.
        EXPECT_NEAR(state.heading, 3.0 * 3.14159265 / 4.0, 0.01);
        // The horizontal share of the wind (1, 1, 1) is its flat length over its full length, √2 /
        // √3, about 0.816.
        EXPECT_NEAR(std::fabs(std::sin(std::atan2(-std::sqrt(2.0), 1.0))), state.horizontal, 1e-6);
        const float* m4 = a.GetMatrix(m);
        // A rotation: orthonormal rows, no translation.
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_NEAR(m4[r * 4] * m4[r * 4] + m4[r * 4 + 1] * m4[r * 4 + 1] +
                            m4[r * 4 + 2] * m4[r * 4 + 2],
                        1.0, 1e-4);
            EXPECT_EQ(m4[r * 4 + 3], 0.0f);
        }
        EXPECT_EQ(m4[15], 1.0f);
    }
    // The leaves moved.
    double motion = 0.0;
    // Absolute values are summed so that leaves rocking in opposite directions can't cancel out to
    // zero.
    for (int k = 0; k < 6; ++k)
        motion += std::fabs(a.GetLeafAngleTable(1)[k]);
    EXPECT_GT(motion, 0.0);
    // Wind straight up has no horizontal share: the headings stay where they were.
    CSpeedWind up;
    run(5, 0, 0, 1, up);
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_NEAR(up.GetMatrixState(m).horizontal, 0.0f, 1e-6);
        EXPECT_NEAR(up.GetMatrixState(m).heading, 0.0f, 1e-6);
    }
}

TEST(SpeedWindMotion, CountsRebuildTheTablesOnlyWhenTheyChange)
{
    platform::CrtSrand(1);
    CSpeedWind wind;
    EXPECT_EQ(wind.GetNumMatrices(), 0); // nothing before parameters arrive
    SpeedWindParams params;
    wind.SetParams(params);
    EXPECT_EQ(wind.GetNumMatrices(), 4);
    wind.Advance(0.0f, 1.0f, 1, 0, 0);
    for (int k = 1; k < 50; ++k)
        wind.Advance(0.02f * float(k), 1.0f, 1, 0, 0);
    const float bent = wind.GetMatrixState(0).bendAngle;
    ASSERT_GT(bent, 0.0f);
    params.MaxBendAngle = 30.0f;
    // Equality is exact because SetParams itself moves nothing; a rebuild would have put the bend
    // back to 0.
    wind.SetParams(params); // same counts: the motion goes on
    EXPECT_EQ(wind.GetMatrixState(0).bendAngle, bent);
    params.NumMatrices = 2;
    params.NumLeafAngles = 3;
    // A changed count throws the old states away, so the matrices start again from an upright bend
    // of 0.
    wind.SetParams(params);
    EXPECT_EQ(wind.GetNumMatrices(), 2);
    EXPECT_EQ(wind.GetNumLeafAngles(), 3);
    EXPECT_EQ(wind.GetMatrixState(0).bendAngle, 0.0f);
    // With two matrices the valid indices are 0 and 1; the first one past the end gives null
    // rather than a stale entry.
    EXPECT_EQ(wind.GetMatrix(2), nullptr);
    CSpeedWind copy(wind);
    EXPECT_EQ(copy.GetNumMatrices(), 2);
    EXPECT_TRUE(copy.GetParams() == wind.GetParams());
}
