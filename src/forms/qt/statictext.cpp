// A static text on Qt: a label that raises a click on mouse release and, in the tab chain,
// on Enter or Space, with the focus frame around its text while it has the focus.
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <optional>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms::backend {
namespace {

class TClickLabel final : public QLabel {
 public:
  TClickLabel(TStaticText& Self, QWidget* Parent) : QLabel(Parent), Self_(Self) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override {
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) {
      Self_.Click();
    }
  }

  // One request per press, as per click, however the key repeats while held. X servers
  // repeat a held key as a release and a press at one and the same time, which Qt flags
  // as a repeat only now and then: a press at the moment of the key's last release is one.
  // (Events a program makes carry no time, 0, and are taken as they are flagged.)
  void keyPressEvent(QKeyEvent* Event) override {
    if (!Presses(Event->key())) return QLabel::keyPressEvent(Event);
    const bool Repeat = Event->isAutoRepeat() ||
                        (Released_ && Released_->Key == Event->key() && Event->timestamp() != 0 &&
                         Released_->Timestamp == Event->timestamp());
    if (!Repeat) Self_.Click();
  }
  void keyReleaseEvent(QKeyEvent* Event) override {
    if (!Presses(Event->key())) return QLabel::keyReleaseEvent(Event);
    Released_ = TRelease{Event->key(), Event->timestamp()};
  }

  void focusInEvent(QFocusEvent* Event) override {
    QLabel::focusInEvent(Event);
    update();
  }
  void focusOutEvent(QFocusEvent* Event) override {
    QLabel::focusOutEvent(Event);
    update();
  }

  void paintEvent(QPaintEvent* Event) override {
    QLabel::paintEvent(Event);
    if (!hasFocus()) return;
    const QRect Text =
        style()->itemTextRect(fontMetrics(), contentsRect(), int(alignment()), isEnabled(), text());
    const int Margin = qt::ToLogical(2 * qt::FocusLineWidth(Self_));
    QPainter Painter(this);
    qt::DrawFocusFrame(this, Painter, Text.adjusted(-Margin, 0, Margin, 0) & rect(),
                       qt::FocusLineWidth(Self_), palette().color(QPalette::WindowText));
  }

 private:
  static bool Presses(int Key) {
    return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space;
  }

  struct TRelease {
    int Key;
    quint64 Timestamp;
  };
  TStaticText& Self_;
  std::optional<TRelease> Released_;
};

}  // namespace

std::unique_ptr<TNative> CreateStaticText(TStaticText& Self, TNative& Parent,
                                          const TComponentLayout& Scaled, const TFontLayout& Font) {
  auto* Label = new TClickLabel(Self, static_cast<qt::TQtNative&>(Parent).Widget);
  qt::Place(Label, Scaled, Font);
  Label->setText(qt::Str(Scaled.Caption));
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(
      (Scaled.Alignment == TAlignment::taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  // Reached by Tab only: a click on it leaves the focus where it was.
  if (Scaled.TabStop.value_or(false)) Label->setFocusPolicy(Qt::TabFocus);
  QPalette Palette = Label->palette();
  Palette.setColor(QPalette::WindowText, qt::ColorOf(Font.Color, Palette));
  Label->setPalette(Palette);
  qt::ExposeAsLink(Label, Self);
  return std::make_unique<qt::TQtNative>(Label);
}

}  // namespace forms::backend
