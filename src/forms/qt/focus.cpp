// The keyboard focus as the controls show it on Qt: a solid frame in the control's own text
// colour, which reads on its background as the text does, as wide as the layout makes a line
// of one design pixel, and shown from the start, not only once a key has been pressed.
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "form.h"
#include "native.h"

namespace forms::qt {

int FocusLineWidth(const TComponent& Control) {
  const auto* Form = dynamic_cast<const TForm*>(Control.Owner());
  return std::max(1, Form ? Form->ScaledPixels(1) : 1);
}

void DrawFocusFrame(QWidget* Widget, QPainter& Painter, const QRect& Outer, int Width,
                    const QColor& Color) {
  const qreal w = Width / Widget->devicePixelRatioF();
  const QRectF r(Outer);
  Painter.fillRect(QRectF(r.left(), r.top(), r.width(), w), Color);
  Painter.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), Color);
  Painter.fillRect(QRectF(r.left(), r.top(), w, r.height()), Color);
  Painter.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), Color);
}

}  // namespace forms::qt
