// A push button on Win32.
#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms::backend {

std::unique_ptr<TNative> CreateButton(TButton& Self, TNative& Parent,
                                      const TComponentLayout& Scaled, const TFontLayout& Font) {
  return win32::CreateChild(Self, Parent, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, Scaled, Font);
}

}  // namespace forms::backend
