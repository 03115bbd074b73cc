// The Qt side of a component, for the backend and for widget tests.
#pragma once

#include <QAccessible>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>

#include "component.h"
#include "layout.h"

class QLabel;
class QPainter;
class QScreen;

namespace forms {
class TClickable;
class TMemo;
}  // namespace forms

namespace forms::qt {

struct TQtNative final : TNative {
  explicit TQtNative(QWidget* W) : Widget(W) {}
  ~TQtNative() override { delete Widget.data(); }
  QPointer<QWidget> Widget;
};

// Text of the layout, which is UTF-8, as Qt's.
inline QString Str(std::string_view Text) {
  return QString::fromUtf8(Text.data(), qsizetype(Text.size()));
}

// The widget that shows Component.
QWidget* WidgetOf(const TComponent& Component);

// Device pixels per logical pixel on the primary screen.
qreal DevicePixelRatio();

// The user's scale factor for Screen (QT_SCALE_FACTOR times its QT_SCREEN_SCALE_FACTORS
// entry), which Qt is not given: it goes into the layout's pixels per inch.
qreal UserScaleFactor(const QScreen* Screen);

// The pixels per inch the layout is drawn at on Screen, in device pixels.
int PixelsPerInchOf(const QScreen* Screen);

// Bounds in device pixels, as Qt's logical geometry.
QRect ToLogical(const TBounds& Bounds);
int ToLogical(int DevicePixels);

// A font of the layout, its height in device pixels.
QFont FontOf(const TFontLayout& Font);

// A colour of the layout, the system ones from Palette.
QColor ColorOf(TColor Color, const QPalette& Palette);

// Applies the layout's settings shared by every kind to a new child widget.
void Place(QWidget* Widget, const TComponentLayout& Scaled, const TFontLayout& Font);

// Runs Change, which sets Memo's size and font anew, keeping the line at the top of its view.
void KeepTopLine(const TMemo& Memo, const std::function<void()>& Change);

// The width, in device pixels, of the frame that shows Control has the focus.
int FocusLineWidth(const TComponent& Control);

// Draws that frame, Width device pixels wide, along the inside of Outer (Widget's
// coordinates) in Color.
void DrawFocusFrame(QWidget* Widget, QPainter& Painter, const QRect& Outer, int Width,
                    const QColor& Color);

// Screen readers see Widget in Role, not in the one Qt gives its class.
void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role);

// Screen readers see Label as a link, whose press action clicks Link as the mouse does.
void ExposeAsLink(QLabel* Label, TClickable& Link);

}  // namespace forms::qt
