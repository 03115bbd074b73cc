// A static text on Qt: a label that raises a click on mouse release.
#include <QLabel>
#include <QMouseEvent>

#include "backend.h"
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

 private:
  TStaticText& Self_;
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
  QPalette Palette = Label->palette();
  Palette.setColor(QPalette::WindowText, qt::ColorOf(Font.Color, Palette));
  Label->setPalette(Palette);
  qt::ExposeAsLink(Label, Self);
  return std::make_unique<qt::TQtNative>(Label);
}

}  // namespace forms::backend
