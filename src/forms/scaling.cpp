/*
 * Fits a layout to a screen in two stages, rounding through MulDiv. The form's font is scaled by
 * pixels per inch first, and the caller's measurement of that font then gives the ratio for the
 * geometry. Alignment is a separate pass that edits a layout in place, descending from the form by
 * parent name.
 */
#include "scaling.h"

#include <cstdint>
#include <cstdlib>

namespace forms {

int MulDiv(int n, int Numerator, int Denominator) {
  const std::int64_t Product = std::int64_t(n) * Numerator;
  // Denominator must not be zero. For -7 * 3 / 2, (21 + 1) / 2 gives 11, and the sign makes it
  // -11.
  const std::int64_t Half = std::llabs(Denominator) / 2;
  const bool Negative = (Product < 0) != (Denominator < 0);
  const std::int64_t Magnitude = (std::llabs(Product) + Half) / std::llabs(Denominator);
  return int(Negative ? -Magnitude : Magnitude);
}

TFormLayout ScaleLayout(const TFormLayout& Layout, int ScreenPixelsPerInch,
                        const TMeasureTextHeight& MeasureTextHeight) {
  TFormLayout Scaled = Layout;
  Scaled.Font.Height = MulDiv(Layout.Font.Height, ScreenPixelsPerInch, Layout.PixelsPerInch);
  Scaled.PixelsPerInch = ScreenPixelsPerInch;
  const int TextHeight = MeasureTextHeight(Scaled.Font);
  Scaled.TextHeight = TextHeight;
  // Equal heights mean a ratio of one, so the copied figures already hold.
  if (TextHeight == Layout.TextHeight) return Scaled;

  const auto By = [&](int v) { return MulDiv(v, TextHeight, Layout.TextHeight); };
  Scaled.ClientWidth = By(Layout.ClientWidth);
  Scaled.ClientHeight = By(Layout.ClientHeight);
  for (TComponentLayout& c : Scaled.Components) {
    c.Bounds = {By(c.Bounds.Left), By(c.Bounds.Top), By(c.Bounds.Width), By(c.Bounds.Height)};
    if (c.Font) c.Font->Height = By(c.Font->Height);
  }
  return Scaled;
}

namespace {

// Aligns the children of Owner inside its Width x Height client area, then theirs.
void AlignChildren(std::vector<TComponentLayout>& Components, std::string_view Owner, int Width,
                   int Height) {
  int Bottom = Height;  // the bottom of the area still free
  for (TComponentLayout& c : Components) {
    if (c.Parent == Owner && c.Align == TAlign::alBottom) {
      // The first one listed lies lowest: in a height of 300, bars of 20 and 30 start at 280 and
      // 250.
      Bottom -= c.Bounds.Height;
      c.Bounds = {0, Bottom, Width, c.Bounds.Height};
    }
  }
  for (TComponentLayout& c : Components) {
    if (c.Parent == Owner && c.Align == TAlign::alClient) c.Bounds = {0, 0, Width, Bottom};
  }
  // Comes last, as a child's final size is the area its own children align in.
  for (TComponentLayout& c : Components) {
    if (c.Parent == Owner) AlignChildren(Components, c.Name, c.Bounds.Width, c.Bounds.Height);
  }
}

}  // namespace

void AlignComponents(TFormLayout& Layout) {
  AlignChildren(Layout.Components, Layout.Name, Layout.ClientWidth, Layout.ClientHeight);
}

}  // namespace forms
