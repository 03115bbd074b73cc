// Fonts, colours and the screen's pixels per inch.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <cmath>
#include <cstdlib>

#include "backend.h"
#include "native.h"

namespace forms {
namespace qt {

// Without a primary screen the ratio is 1, so device and logical pixels coincide.
qreal DevicePixelRatio() {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  return Screen ? Screen->devicePixelRatio() : 1.0;
}

// Halves round away from zero: 15 device pixels at a ratio of 2 are 7.5 and give 8.
int ToLogical(int DevicePixels) {
  return int(std::lround(DevicePixels / DevicePixelRatio()));
}

QRect ToLogical(const TBounds& b) {
  // By the edges, so that components that meet in the layout still meet after rounding and
  // none reaches past its parent's edge.
  const int Left = ToLogical(b.Left), Top = ToLogical(b.Top);
  return {Left, Top, ToLogical(b.Left + b.Width) - Left, ToLogical(b.Top + b.Height) - Top};
}

QFont FontOf(const TFontLayout& Font) {
  QFont f{qt::Str(Font.Name)};
  // The sign of Height is dropped. At a ratio of 1.25, -20 gives a whole 16 pixels, while -13
  // gives 10.4 and is set as 7.8 points at 96 per inch.
  const qreal Logical = std::abs(Font.Height) / DevicePixelRatio();
  if (Logical == std::floor(Logical)) {
    f.setPixelSize(int(Logical));
  } else {
    // Qt has no fractional pixel size; points carry the fraction.
    const QScreen* Screen = QGuiApplication::primaryScreen();
    f.setPointSizeF(Logical * 72.0 / (Screen ? Screen->logicalDotsPerInchY() : 96.0));
  }
  f.setBold(Has(Font.Style, TFontStyles::fsBold));
  f.setUnderline(Has(Font.Style, TFontStyles::fsUnderline));
  return f;
}

int PixelsPerInchOf(const QScreen* Screen) {
  const qreal Logical = Screen ? Screen->logicalDotsPerInchY() : 96.0;
  const qreal Ratio = Screen ? Screen->devicePixelRatio() : 1.0;
  // Rounded once, after both factors are in: 96 at a ratio of 1 and a user scale of 1.25 gives
  // 120.
  return int(std::lround(Logical * Ratio * UserScaleFactor(Screen)));
}

QColor ColorOf(TColor Color, const QPalette& Palette) {
  switch (Color) {
    case TColor::clBtnFace:
      return Palette.color(QPalette::Button);
    case TColor::clWindowText:
      return Palette.color(QPalette::WindowText);
    case TColor::clBlue:
      return QColor(0, 0, 255);
  }
  // A colour without a case above is drawn as the palette's window colour.
  return Palette.color(QPalette::Window);
}

}  // namespace qt

namespace backend {

int ScreenPixelsPerInch() {
  return qt::PixelsPerInchOf(QGuiApplication::primaryScreen());
}

int TextHeight(const TFontLayout& Font) {
  // Measured at the device pixel size itself, so no ratio enters the figure.
  QFont f = qt::FontOf(Font);
  // Replaces the size FontOf chose, in pixels or points; its face and style stay.
  f.setPixelSize(std::abs(Font.Height));
  return QFontMetrics(f).height();
}

}  // namespace backend
}  // namespace forms
