// Names for screen readers where the plain Win32 controls show none.
#include <string>

#include "native.h"

namespace forms::win32 {

void CreateNameLabel(TNative& Parent, std::string_view Name) {
  if (Name.empty()) return;
  // MSAA names a control without a caption of its own (an edit box) after the static text just
  // before it in z-order, which is creation order; a hidden one names it without being seen.
  const std::string Text(Name);
  Created(CreateWindowExA(0, "STATIC", Text.c_str(), WS_CHILD | SS_LEFT, 0, 0, 0, 0,
                          static_cast<TWinNative&>(Parent).Handle, nullptr,
                          GetModuleHandleA(nullptr), nullptr),
          "the label naming " + Text);
}

}  // namespace forms::win32
