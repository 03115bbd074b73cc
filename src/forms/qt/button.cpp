// A push button on Qt.
#include <QKeyEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms::backend {
namespace {

// Enter presses the focused button as Space does; a plain Qt window would ignore it. The
// focus frame is the form's own, inside the bevel; the style's would show only after a key.
class TEnterButton final : public QPushButton {
 public:
  TEnterButton(TButton& Self, QWidget* Parent) : QPushButton(Parent), Self_(Self) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter Painter(this);
    QStyleOptionButton Option;
    initStyleOption(&Option);
    Option.state &= ~QStyle::State_HasFocus;
    Painter.drawControl(QStyle::CE_PushButton, Option);
    if (!hasFocus()) return;
    const int Inset = qt::ToLogical(3 * qt::FocusLineWidth(Self_));
    qt::DrawFocusFrame(this, Painter, rect().adjusted(Inset, Inset, -Inset, -Inset),
                       qt::FocusLineWidth(Self_), palette().color(QPalette::ButtonText));
  }

  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QPushButton::keyPressEvent(Event);
  }

 private:
  TButton& Self_;
};

}  // namespace

std::unique_ptr<TNative> CreateButton(TButton& Self, TNative& Parent,
                                      const TComponentLayout& Scaled, const TFontLayout& Font) {
  auto* Button = new TEnterButton(Self, static_cast<qt::TQtNative&>(Parent).Widget);
  qt::Place(Button, Scaled, Font);
  Button->setText(qt::Str(Scaled.Caption));
  QObject::connect(Button, &QPushButton::clicked, Button, [&Self] { Self.Click(); });
  return std::make_unique<qt::TQtNative>(Button);
}

}  // namespace forms::backend
