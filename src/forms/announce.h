// Telling assistive technology what changed away from the focus.
#pragma once

#include <string_view>

#include "controls.h"

namespace forms {

// Text was just added to Control, which need not have the focus: screen readers present it
// at once, as they would not otherwise. The focus stays where it is; nothing is shown.
void AnnounceAdded(const TControl& Control, std::string_view Text);

}  // namespace forms
