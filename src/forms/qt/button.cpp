// A push button on Qt.
#include <QKeyEvent>
#include <QPushButton>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms::backend {
namespace {

// Enter presses the focused button as Space does; a plain Qt window would ignore it.
class TEnterButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QPushButton::keyPressEvent(Event);
  }
};

}  // namespace

std::unique_ptr<TNative> CreateButton(TButton& Self, TNative& Parent,
                                      const TComponentLayout& Scaled, const TFontLayout& Font) {
  auto* Button = new TEnterButton(static_cast<qt::TQtNative&>(Parent).Widget);
  qt::Place(Button, Scaled, Font);
  Button->setText(qt::Str(Scaled.Caption));
  QObject::connect(Button, &QPushButton::clicked, Button, [&Self] { Self.Click(); });
  return std::make_unique<qt::TQtNative>(Button);
}

}  // namespace forms::backend
