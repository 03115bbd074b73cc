/*
 * Passes a URL and its form straight to the backend.
 */
#include "shell.h"

#include "backend.h"

namespace forms {

void ShellOpen(const TForm& Owner, std::string_view Url) {
  // Unqualified, this call would recurse.
  backend::ShellOpen(Owner, Url);
}

}  // namespace forms
