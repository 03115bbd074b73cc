#include "controls.h"

#include "application.h"
#include "backend.h"

namespace forms {

void TClickable::Click() {
  if (!OnClick) return;
  // Caught here, before it can unwind through the toolkit's own frames.
  try {
    OnClick(this);
  } catch (const std::exception& E) {
    Application.HandleException(E);
  }
}

void TStrings::Add(const std::string& Line) {
  backend::AddLine(Memo_, Line);
}

}  // namespace forms
