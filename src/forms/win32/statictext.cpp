// A static text on Win32: SS_NOTIFY makes it report clicks to its parent.
#include "backend.h"
#include "native.h"

namespace forms::backend {

std::unique_ptr<TNative> CreateStaticText(TStaticText& Self, TNative& Parent,
                                          const TComponentLayout& Scaled, const TFontLayout& Font) {
  const DWORD Align = Scaled.Alignment == TAlignment::taCenter ? SS_CENTER : SS_LEFT;
  auto Native = win32::CreateChild(Self, Parent, "STATIC", Align | SS_NOTIFY, 0, Scaled, Font);
  if (Font.Color == TColor::clBlue) {
    Native->HasTextColor = true;
    Native->TextColor = RGB(0, 0, 255);
  }
  return Native;
}

}  // namespace forms::backend
