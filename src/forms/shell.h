// The desktop's shell.
#pragma once

#include <string_view>

#include "form.h"

namespace forms {

// Asks the desktop to open Url in the default browser, on behalf of Owner.
// Returns once the request is handed over; a failure is silent.
void ShellOpen(const TForm& Owner, std::string_view Url);

}  // namespace forms
