// Fonts, colours and the screen's pixels per inch on Win32.
#include <cstdlib>

#include "backend.h"
#include "native.h"

namespace forms {
namespace win32 {

// The caller owns the font: a TWinNative keeps it until Rescale, RescaleForm or its destructor
// deletes it.
HFONT CreateFontOf(const TFontLayout& Font) {
  const std::string Name(Font.Name);
  return CreateFontA(
      Font.Height, 0, 0, 0, Has(Font.Style, TFontStyles::fsBold) ? FW_BOLD : FW_NORMAL, FALSE,
      Has(Font.Style, TFontStyles::fsUnderline), FALSE, BYTE(Font.Charset), OUT_DEFAULT_PRECIS,
      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Name.c_str());
}

COLORREF ColorOf(TColor Color) {
  switch (Color) {
    case TColor::clBtnFace:
      return GetSysColor(COLOR_BTNFACE);
    case TColor::clWindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case TColor::clBlue:
      return RGB(0, 0, 255);
  }
  // Any colour without a case above gets the window background.
  return GetSysColor(COLOR_WINDOW);
}

}  // namespace win32

namespace backend {

// The vertical resolution, 96 at 100% scaling; ShowForm later rescales to the window's own where
// DpiOf knows it.
int ScreenPixelsPerInch() {
  HDC Screen = GetDC(nullptr);
  const int Ppi = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  return Ppi;
}

int TextHeight(const TFontLayout& Font) {
  HDC Screen = GetDC(nullptr);
  HFONT f = win32::CreateFontOf(Font);
  HGDIOBJ Old = SelectObject(Screen, f);
  TEXTMETRICA Metrics{};
  GetTextMetricsA(Screen, &Metrics);
  // A font still selected into a device context cannot be deleted, so the old one goes back first.
  SelectObject(Screen, Old);
  DeleteObject(f);
  ReleaseDC(nullptr, Screen);
  // Ascent plus descent, without external leading; 0 if the metrics could not be read.
  return Metrics.tmHeight;
}

}  // namespace backend
}  // namespace forms
