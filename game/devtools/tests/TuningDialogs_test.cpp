// The developer tuning dialogs over the headless dialog model: sliders to the systems' values
// and back with their rounding, the colour dialog's targets switched without changing values,
// the cancel and close rules of each dialog, the colour chooser and the stage dump switch.
#include "game/devtools/TuningDialogs.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/PostProcess.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using platform::DialogWindow;

// The systems under test are process-wide, so SetUp gives the colours fixed values before each
// test. The post-process values and water effects have no such fixed start; they are saved in
// SetUp and put back in TearDown, so one test's slider moves don't leak into the next.
class TuningDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The master light is fetched only after Initialize, and TearDown ends the light system
        // again, so each test gets its light from a fresh start.
        ASSERT_TRUE(LIGHTSYSTEM().Initialize());
        light = LIGHTSYSTEM().GetMasterLight();
        ASSERT_TRUE(light);
        // The light may come without these variables. They are added here because the assignments
        // below and Diffuse() dereference the lookup without a null check.
        if (!light->HasColorVariable(AMBIENT))
            ASSERT_TRUE(light->AddColorVariable("ambient", std::vector<float>{0, 0, 0}));
        if (!light->HasColorVariable(DIFFUSE))
            ASSERT_TRUE(light->AddColorVariable("diffuse", std::vector<float>{0, 0, 0}));
        *light->FindColorVariable(AMBIENT) = NiColor(0.1f, 0.2f, 0.3f);
        *light->FindColorVariable(DIFFUSE) = NiColor(0.5f, 0.5f, 0.5f);
        EXTERIORAREA().SetSkydomeColor(0.2f, 0.4f, 0.6f, 1.0f);
        WATERVIEWER().SetWaterColor(0.0f, 0.3f, 0.5f);
        GROUNDVIEWER().SetWaterGroundColor(0.4f, 0.3f, 0.2f);
        savedPost = GetPostProcessValues();
        for (uint32_t i = 0; i < 3; ++i)
            savedWater[i] = GRAPHICSYSTEM().GetWaterEffectValue(i);
    }
    void TearDown() override
    {
        LIGHTSYSTEM().Terminate();
        GetPostProcessValues() = savedPost;
        for (uint32_t i = 0; i < 3; ++i)
            GRAPHICSYSTEM().SetWaterEffectValue(i, savedWater[i]);
        // An empty answer stands for Cancel, so a colour set by one test cannot be picked up by a
        // chooser opened in another.
        platform::SetColorChooserAnswer(std::nullopt);
    }
    NiColor& Diffuse() { return *light->FindColorVariable(DIFFUSE); }

    // Shared ownership keeps the light object alive after LIGHTSYSTEM().Terminate(), which lets
    // the last test still read Diffuse().
    std::shared_ptr<GameObject> light;
    PostProcessValues savedPost;
    float savedWater[3] = {};
    // Counts the calls of the close callback. It adds up over all dialogs of one test and starts
    // at 0 in the next, as each test gets its own fixture object.
    int closed = 0;
};

TEST_F(TuningDialogs, ColourSlidersLoadTheSelectedTargetAndWriteItBack)
{
    CColorDialog dialog;
    ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
    DialogWindow& w = *dialog.GetWindow();
    // Diffuse is selected first: 0.5 goes to its slider as 127.
    EXPECT_TRUE(w.IsButtonChecked(1002));
    // 0.5 x 255 is 127.5 and the fraction is cut, so 127 and not 128.
    EXPECT_EQ(w.GetTrackbarPos(1004), 127);
    EXPECT_EQ(w.GetItemText(1007), u"127");
    EXPECT_TRUE(w.HasTimer(0));
    w.MoveTrackbar(1004, 255);
    EXPECT_FLOAT_EQ(Diffuse().r, 1.0f);

    // Skydome: a slider changes the sky at once; switching to the water loads the water's
    // colour without changing the sky or the water.
    w.Click(1003);
    EXPECT_EQ(w.GetTrackbarPos(1006), 153); // 0.6
    w.MoveTrackbar(1004, 0);
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetSkydomeColor().r, 0.0f);
    w.Click(1019);
    EXPECT_EQ(w.GetTrackbarPos(1005), 76); // 0.3
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetSkydomeColor().r, 0.0f);
    // Exactly 0.3 shows that loading did not write back: the slider stands at 76, and 76 / 255
    // would have given about 0.298.
    EXPECT_FLOAT_EQ(WATERVIEWER().GetWaterColor().g, 0.3f);

    // Cancel puts the saved colours back and leaves the dialog open.
    w.Click(2);
    // The water is the selected target here, yet sky and diffuse return too, so Cancel covers
    // every target changed since Show and not just the current one.
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetSkydomeColor().r, 0.2f);
    EXPECT_FLOAT_EQ(Diffuse().r, 0.5f);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(closed, 0);

    // The swatch shows the current colour on the timer.
    w.RunTimers(25);
    // The packed colour has red in the low byte, then green, then blue. The water's 0, 0.3 and 0.5
    // give 0, 76 and 127.
    EXPECT_EQ(w.GetPaintedColor(1011), uint32_t(0) | 76u << 8 | 127u << 16);
    // The frames run that timer: the new colour shows once 25 ms have passed.
    w.MoveTrackbar(1004, 200);
    // 20 ms is short of the timer's period, so the swatch still shows the old red although the
    // slider already stands at 200. The time is carried over: the next 5 ms complete the 25.
    platform::RunDialogTimers(0.020);
    EXPECT_EQ(w.GetPaintedColor(1011), uint32_t(0) | 76u << 8 | 127u << 16);
    platform::RunDialogTimers(0.005);
    EXPECT_EQ(w.GetPaintedColor(1011), uint32_t(200) | 76u << 8 | 127u << 16);
}

TEST_F(TuningDialogs, TheColourChooserSetsTheSlidersAndTheTarget)
{
    CColorDialog dialog;
    ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
    DialogWindow& w = *dialog.GetWindow();
    w.Click(1001); // ambient
    platform::SetColorChooserAnswer(0x00FF8000u); // blue 255, green 128, red 0
    w.Click(1010);
    EXPECT_EQ(w.GetTrackbarPos(1004), 0);
    EXPECT_EQ(w.GetTrackbarPos(1005), 128);
    EXPECT_EQ(w.GetTrackbarPos(1006), 255);
    EXPECT_FLOAT_EQ(light->FindColorVariable(AMBIENT)->b, 1.0f);
    platform::SetColorChooserAnswer(std::nullopt); // Cancel changes nothing
    // Moves blue away from the 255 chosen before, so a cancelled chooser that applied its old
    // answer again would be noticed.
    w.MoveTrackbar(1006, 10);
    w.Click(1010);
    EXPECT_EQ(w.GetTrackbarPos(1006), 10);
}

TEST_F(TuningDialogs, CloseBoxAndOkEndTheDialogsByTheirRules)
{
    // The colour dialog's close box reverts; the water dialog's keeps the new values.
    {
        CColorDialog dialog;
        ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
        dialog.GetWindow()->MoveTrackbar(1004, 0);
        EXPECT_FLOAT_EQ(Diffuse().r, 0.0f);
        dialog.GetWindow()->PressCloseBox();
        EXPECT_FLOAT_EQ(Diffuse().r, 0.5f);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(dialog.IsShown());
        // The window is gone once the dialog has closed, so these blocks ask for GetWindow() at
        // each step instead of keeping a reference across the close.
        EXPECT_EQ(dialog.GetWindow(), nullptr);
    }
    {
        CWaterDialog dialog;
        ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
        dialog.GetWindow()->MoveTrackbar(1024, 128);
        dialog.GetWindow()->PressCloseBox();
        EXPECT_NEAR(GRAPHICSYSTEM().GetWaterEffectValue(0), 128.0f / 255.0f, 1e-6f);
        EXPECT_EQ(closed, 2);
    }
    {
        CPostProcessDialog dialog;
        ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
        dialog.GetWindow()->Click(2); // escape: nothing
        EXPECT_TRUE(dialog.IsShown());
        dialog.GetWindow()->PressCloseBox();
        EXPECT_EQ(closed, 3);
    }
    // A second Show of an open dialog keeps its first callback.
    CWaterDialog dialog;
    ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
    // The second Show reports success but its callback is dropped. Had it replaced the first, the
    // count after OK would be 103 instead of 4.
    EXPECT_TRUE(dialog.Show(nullptr, nullptr, [this] { closed += 100; }));
    dialog.GetWindow()->Click(1);
    EXPECT_EQ(closed, 4);
}

TEST_F(TuningDialogs, PostProcessingSlidersTruncateAndStoreHundredths)
{
    // A reference to the live values, so what the dialog stores can be checked without fetching
    // them again.
    PostProcessValues& values = GetPostProcessValues();
    values.luminance = 11.41f;
    values.contrast = 1.5f;
    values.dumpStages = false;
    CPostProcessDialog dialog;
    ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
    DialogWindow& w = *dialog.GetWindow();
    // 11.41 arrives as 1140 and not 1141: the conversion cuts downwards instead of rounding.
    EXPECT_EQ(w.GetTrackbarPos(1020), 1140);
    EXPECT_EQ(w.GetTrackbarPos(1021), 150);
    int32_t minimum = 0, maximum = 0;
    w.GetTrackbarRange(1020, minimum, maximum);
    EXPECT_EQ(maximum, 2500);
    w.MoveTrackbar(1022, 30);
    // Only the brightness slider moved, yet luminance went from 11.41 to 1140 / 100 = 11.4. Moving
    // one slider stores the others' positions as well, including what loading cut off.
    EXPECT_FLOAT_EQ(values.luminance, 11.4f);
    EXPECT_EQ(w.GetItemText(1025), u"11.4");
    EXPECT_FLOAT_EQ(values.brightness, 0.3f);
    EXPECT_EQ(w.GetItemText(1027), u"0.3");
    w.Click(1030);
    EXPECT_TRUE(values.dumpStages);
}

TEST_F(TuningDialogs, WaterSlidersStoreAtOnceAndCancelRestores)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    graphics.SetWaterEffectValue(0, 0.5f);  // transparency
    graphics.SetWaterEffectValue(1, 3.0f);  // bump speed
    graphics.SetWaterEffectValue(2, 0.01f); // bump radius
    CWaterDialog dialog;
    ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
    DialogWindow& w = *dialog.GetWindow();
    // Each slider has its own scale: bump speed counts tenths (3.0 is 30), bump radius thousandths
    // (0.01 is 10) and transparency 255ths (0.5 is 127).
    EXPECT_EQ(w.GetTrackbarPos(1022), 30);
    EXPECT_EQ(w.GetTrackbarPos(1023), 10);
    EXPECT_EQ(w.GetTrackbarPos(1024), 127);
    w.MoveTrackbar(1024, 128);
    EXPECT_EQ(w.GetItemText(1032), u"128");
    EXPECT_NEAR(graphics.GetWaterEffectValue(0), 0.502f, 0.001f);
    w.MoveTrackbar(1022, 55);
    EXPECT_FLOAT_EQ(graphics.GetWaterEffectValue(1), 5.5f);
    w.Click(2);
    // Cancel restores the saved number itself. Recomputing it from the loaded slider position
    // would give 127 / 255, about 0.498.
    EXPECT_FLOAT_EQ(graphics.GetWaterEffectValue(0), 0.5f);
    EXPECT_FLOAT_EQ(graphics.GetWaterEffectValue(1), 3.0f);
    EXPECT_EQ(w.GetTrackbarPos(1022), 30);
    EXPECT_TRUE(dialog.IsShown());
}

TEST_F(TuningDialogs, WithoutTheLightsVariablesNothingChanges)
{
    // Ends the light system before the dialog opens, so the dialog finds no light while the
    // fixture still holds the old one for comparison.
    LIGHTSYSTEM().Terminate();
    CColorDialog dialog;
    ASSERT_TRUE(dialog.Show(nullptr, nullptr, [this] { ++closed; }));
    DialogWindow& w = *dialog.GetWindow();
    EXPECT_EQ(w.GetTrackbarPos(1004), 0);
    w.MoveTrackbar(1004, 200);
    // With no target to write to, the move must not land on another target such as the sky, nor on
    // the light that was let go.
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetSkydomeColor().r, 0.2f);
    EXPECT_FLOAT_EQ(Diffuse().r, 0.5f);
}
} // namespace
