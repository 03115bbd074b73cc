// A panel on Qt: a frame with a raised one-pixel bevel.
#include <QFrame>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms::backend {

std::unique_ptr<TNative> CreatePanel(TPanel&, TNative& Parent, const TComponentLayout& Scaled,
                                     const TFontLayout& Font) {
  auto* Frame = new QFrame(static_cast<qt::TQtNative&>(Parent).Widget);
  qt::Place(Frame, Scaled, Font);
  Frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Frame->setLineWidth(1);
  qt::SetAccessibleRole(Frame, QAccessible::Pane);
  return std::make_unique<qt::TQtNative>(Frame);
}

}  // namespace forms::backend
