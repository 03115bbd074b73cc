/*
 * Checks how a form layout designed at 120 pixels per inch is resized for other screens. Each
 * scaling case runs the shared Design through ScaleLayout with a callback in place of a real font
 * measurement, so the results do not depend on installed fonts. Two further tests pin the rounding
 * of MulDiv, whose rule the expected sizes follow, and the placing of aligned components.
 * Components are looked up by position, so the order in Design matters: credit, panel, button.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "scaling.h"

namespace {

using namespace forms;

// Designed at 120 pixels per inch with 16-pixel text, like the main window.
const TFormLayout Design{.Name = "Form1",
                         .ClientWidth = 737,
                         .ClientHeight = 379,
                         .Font = {.Name = "Arial", .Height = -14},
                         .PixelsPerInch = 120,
                         .TextHeight = 16,
                         .Components = {{.Name = "Credit",
                                         .Kind = TComponentKind::StaticText,
                                         .Parent = "Form1",
                                         .Bounds = {0, 356, 737, 23},
                                         .Align = TAlign::alBottom,
                                         .Font = TFontLayout{.Name = "Arial", .Height = -17}},
                                        {.Name = "Panel",
                                         .Kind = TComponentKind::Panel,
                                         .Parent = "Form1",
                                         .Bounds = {0, 0, 737, 356},
                                         .Align = TAlign::alClient},
                                        {.Name = "Button",
                                         .Kind = TComponentKind::Button,
                                         .Parent = "Panel",
                                         .Bounds = {500, 51, 86, 29}}}};

// Expected values come from two ratios. At 96 pixels per inch the form's font becomes -14 * 96 /
// 120 = -11.2, so -11; with text then measuring 12 against the designed 16, the button's width
// becomes 86 * 12 / 16 = 64.5, so 65.
struct ScaleCase {
  const char* Name;
  int PixelsPerInch;
  int TextHeightOfFont;  // what the screen's font measures at the scaled height
  int FontHeight;        // the form's font after the first step
  TBounds Client;        // as 0, 0, width, height
  TBounds Button;
  int CreditFont;
  // GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages.
  friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.Name; }
};

class ScaleLayoutTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleLayoutTest, FollowsFontThenTextHeight) {
  const ScaleCase& c = GetParam();
  // No case expects a font height of 0, so a callback that is never called fails the test.
  int MeasuredAt = 0;
  const TFormLayout s = ScaleLayout(Design, c.PixelsPerInch, [&](const TFontLayout& f) {
    MeasuredAt = f.Height;
    return c.TextHeightOfFont;
  });
  EXPECT_EQ(MeasuredAt, c.FontHeight);
  // The text ratio must not be applied to the form's own font again: -11 stays -11 where sizes
  // shrink by 12 / 16.
  EXPECT_EQ(s.Font.Height, c.FontHeight);
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((TBounds{0, 0, s.ClientWidth, s.ClientHeight}), c.Client);
  EXPECT_EQ(s.Components[2].Bounds, c.Button);
  // The credit's own font follows the text ratio alone: at 96 with text still 16 high it stays
  // -17.
  EXPECT_EQ(s.Components[0].Font->Height, c.CreditFont);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScaleLayoutTest,
    testing::Values(
        ScaleCase{
            "DesignScreenKeepsEverything", 120, 16, -14, {0, 0, 737, 379}, {500, 51, 86, 29}, -17},
        ScaleCase{"At96SmallerTextShrinks", 96, 12, -11, {0, 0, 553, 284}, {375, 38, 65, 22}, -13},
        ScaleCase{"At144LargerTextGrows", 144, 19, -17, {0, 0, 875, 450}, {594, 61, 102, 34}, -20},
        ScaleCase{
            "At96SameTextHeightKeepsSizes", 96, 16, -11, {0, 0, 737, 379}, {500, 51, 86, 29}, -17},
        ScaleCase{"At120TallerFaceGrows", 120, 17, -14, {0, 0, 783, 403}, {531, 54, 91, 31}, -18},
        ScaleCase{"At192DoubleText", 192, 32, -22, {0, 0, 1474, 758}, {1000, 102, 172, 58}, -34}),
    [](const testing::TestParamInfo<ScaleCase>& i) { return i.param.Name; });

TEST(MulDiv, RoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(86, 12, 16), 65);                    // 64.5
  EXPECT_EQ(MulDiv(-14, 96, 120), -11);                 // -11.2
  EXPECT_EQ(MulDiv(-17, 12, 16), -13);                  // -12.75
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);                     // -7.5
  EXPECT_EQ(MulDiv(1'000'000'000, 3, 4), 750'000'000);  // no overflow on the way
}

TEST(AlignComponents, BottomTakesItsHeightAndClientTheRest) {
  TFormLayout l = Design;
  l.ClientWidth = 600;
  l.ClientHeight = 300;
  // An offset of 7 shows which components get moved: the aligned ones must lose it.
  for (TComponentLayout& c : l.Components) c.Bounds.Left = c.Bounds.Top = 7;
  AlignComponents(l);
  // The top is 300 - 23 = 277, which is also the height left for the panel.
  EXPECT_EQ(l.Components[0].Bounds, (TBounds{0, 277, 600, 23}));
  EXPECT_EQ(l.Components[1].Bounds, (TBounds{0, 0, 600, 277}));
  EXPECT_EQ(l.Components[2].Bounds, (TBounds{7, 7, 86, 29}));  // not aligned: kept
}

}  // namespace
