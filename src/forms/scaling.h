// How a stored layout fits the screen it is shown on.
#pragma once

#include <functional>

#include "layout.h"

namespace forms {

// n * Numerator / Denominator, rounded half away from zero, as Windows' MulDiv.
int MulDiv(int n, int Numerator, int Denominator);

// Measures the text height, in device pixels, of a font of the given height.
using TMeasureTextHeight = std::function<int(const TFontLayout& Font)>;

// The layout in device pixels for a screen of ScreenPixelsPerInch: the form's
// font follows the screen's pixels per inch; then, when that font's measured
// text height differs from the design's, every position and size, the client
// area and the components' own fonts follow the ratio of the text heights.
TFormLayout ScaleLayout(const TFormLayout& Layout, int ScreenPixelsPerInch,
                        const TMeasureTextHeight& MeasureTextHeight);

// Bounds of each component after alignment inside its parent's client area.
void AlignComponents(TFormLayout& Layout);

}  // namespace forms
