// The shell on Win32: ShellExecute's "open", which hands a web address to the default browser.
#include <string>

#include "backend.h"
#include "form.h"
#include "native.h"  // windows.h, which shellapi.h needs before it

#include <shellapi.h>

namespace forms::backend {

void ShellOpen(const TForm& Owner, std::string_view Url) {
  const std::string Address(Url);
  // The result is not examined: a failure is silent by design.
  ShellExecuteA(win32::HandleOf(Owner), "open", Address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace forms::backend
