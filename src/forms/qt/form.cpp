// A form on Qt: a top-level widget of fixed size, centred when shown.
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "backend.h"
#include "form.h"
#include "native.h"

namespace forms {
namespace qt {

QWidget* WidgetOf(const TComponent& Component) {
  const auto* Native = static_cast<const TQtNative*>(Component.Native());
  return Native ? Native->Widget.data() : nullptr;
}

void Place(QWidget* Widget, const TComponentLayout& Scaled, const TFontLayout& Font) {
  Widget->setObjectName(qt::Str(Scaled.Name));
  Widget->setGeometry(ToLogical(Scaled.Bounds));
  Widget->setFont(FontOf(Font));
  if (Scaled.Cursor == TCursor::crHandPoint) Widget->setCursor(Qt::PointingHandCursor);
  if (!Scaled.AccessibleName.empty()) Widget->setAccessibleName(Str(Scaled.AccessibleName));
  Widget->setAccessibleDescription(Str(Scaled.AccessibleDescription));
}

}  // namespace qt

namespace {

// Where a window whose frame is Frame goes: as it is where it fits the screen; where it does
// not, its top left on the work area, so that its title bar can be reached.
QPoint OnWorkArea(const QScreen* Screen, const QRect& Frame) {
  if (!Screen) return Frame.topLeft();
  const QRect Work = Screen->availableGeometry();
  return {std::max(Frame.left(), Work.left()), std::max(Frame.top(), Work.top())};
}

// The top left of a window whose frame has Size, centred on Screen.
QPoint CentredOn(const QScreen* Screen, QSize Size) {
  return OnWorkArea(
      Screen, QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, Size, Screen->geometry()));
}

// Auto-size: the window's size is its children's extent, so a maximise is undone.
class TFormWidget final : public QWidget {
 public:
  void SetFixedSize(QSize Size) {
    Fixed_ = Size;
    setFixedSize(Size);
  }

 protected:
  void changeEvent(QEvent* Event) override {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
      // A Wayland compositor maximises a window whatever its size hints, and the window
      // must then take the size it is given: it may, until it is back at its own.
      if (OnWayland()) {
        Maximising_ = true;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      }
      QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowNoState); });
    }
  }
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    if (Maximising_ && size() == Fixed_ && !(windowState() & Qt::WindowMaximized)) {
      Maximising_ = false;
      setFixedSize(Fixed_);
    }
  }

 private:
  static bool OnWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

  QSize Fixed_;
  bool Maximising_ = false;
};

// Centres the whole window, frame included, once the window manager has put its frame
// on: the frame's extents are known only then, from _NET_FRAME_EXTENTS where the window
// manager reports them. Without a frame the client area stays centred as it was placed.
class TFrameCentring final : public QObject {
 public:
  explicit TFrameCentring(QWidget* Form) : QObject(Form), Form_(Form) {
    Form->windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Window, QEvent* Event) override {
    if (Event->type() != QEvent::Expose || !Form_->windowHandle()->isExposed()) return false;
    Window->removeEventFilter(this);
    const QScreen* Screen = Form_->screen();
    if (Screen && !Form_->windowHandle()->frameMargins().isNull()) {
      Form_->move(CentredOn(Screen, Form_->frameGeometry().size()));
    }
    deleteLater();
    return false;
  }

 private:
  QWidget* Form_;
};

// Follows the resolution of the screen the form is on: a desktop that changes its scale
// (XSETTINGS Xft/DPI on X11) or a move to a screen of another density gives the form
// the layout at the new resolution.
class TScreenFollower final : public QObject {
 public:
  TScreenFollower(TForm& Form, QWindow* Window) : QObject(Window), Form_(Form), Window_(Window) {
    connect(Window, &QWindow::screenChanged, this, &TScreenFollower::Follow);
    Follow(Window->screen());
  }

 private:
  void Follow(QScreen* Screen) {
    disconnect(Watched_);
    if (!Screen) return;
    Watched_ = connect(Screen, &QScreen::logicalDotsPerInchChanged, this, [this] { Rescale(); });
    Rescale();
  }
  void Rescale() { Form_.ScaleTo(qt::PixelsPerInchOf(Window_->screen())); }

  TForm& Form_;
  QWindow* Window_;
  QMetaObject::Connection Watched_;
};

}  // namespace

namespace backend {

void Rescale(TControl& Control, const TComponentLayout& Scaled, const TFontLayout& Font) {
  QWidget* Widget = qt::WidgetOf(Control);
  const auto Change = [&] {
    Widget->setGeometry(qt::ToLogical(Scaled.Bounds));
    Widget->setFont(qt::FontOf(Font));
  };
  if (const auto* Memo = dynamic_cast<const TMemo*>(&Control)) {
    qt::KeepTopLine(*Memo, Change);
  } else {
    Change();
  }
}

void RescaleForm(TForm& Form) {
  const TFormLayout& Scaled = Form.Scaled();
  QWidget* Widget = qt::WidgetOf(Form);
  QApplication::setFont(qt::FontOf(Scaled.Font));
  Widget->setFont(qt::FontOf(Scaled.Font));
  // The window, frame included, grows or shrinks about its centre, where the user saw it.
  const QRect Frame = Widget->frameGeometry();
  const QSize FrameExtra = Frame.size() - Widget->size();
  static_cast<TFormWidget*>(Widget)->SetFixedSize(
      {qt::ToLogical(Scaled.ClientWidth), qt::ToLogical(Scaled.ClientHeight)});
  QRect Placed(QPoint(), Widget->size() + FrameExtra);
  Placed.moveCenter(Frame.center());
  Widget->move(OnWorkArea(Widget->screen(), Placed));  // a top level's position is its frame's
}

std::unique_ptr<TNative> CreateForm(TForm&, const TFormLayout& Scaled) {
  // Qt builds a widget in the application's font before the widget takes its form's
  // (a text edit even lays out a first document in it); in the form's font from the
  // start, no face is loaded that nothing shows.
  QApplication::setFont(qt::FontOf(Scaled.Font));
  auto* Widget = new TFormWidget;
  Widget->setObjectName(qt::Str(Scaled.Name));
  Widget->setWindowTitle(qt::Str(Scaled.Caption));
  qt::SetAccessibleRole(Widget, QAccessible::Window);
  Widget->setFont(qt::FontOf(Scaled.Font));
  QPalette Palette = Widget->palette();
  Palette.setColor(QPalette::Window, qt::ColorOf(Scaled.Color, Palette));
  Palette.setColor(QPalette::WindowText, qt::ColorOf(Scaled.Font.Color, Palette));
  Widget->setPalette(Palette);
  Widget->setAutoFillBackground(true);

  // Auto-size: the client area is the extent of the children and nothing resizes it.
  Widget->SetFixedSize({qt::ToLogical(Scaled.ClientWidth), qt::ToLogical(Scaled.ClientHeight)});
  Widget->move(qt::ToLogical(Scaled.Left), qt::ToLogical(Scaled.Top));
  return std::make_unique<qt::TQtNative>(Widget);
}

void SetTabOrder(TForm& Form) {
  const auto& Chain = Form.TabChain();
  for (std::size_t i = 1; i < Chain.size(); ++i) {
    QWidget::setTabOrder(qt::WidgetOf(*Chain[i - 1]), qt::WidgetOf(*Chain[i]));
  }
}

void ShowForm(TForm& Form) {
  QWidget* Widget = qt::WidgetOf(Form);
  if (Form.Scaled().Position == TPosition::poScreenCenter) {
    // Neither Qt nor every window manager centres a new window; place it here.
    if (const QScreen* Screen = Widget->screen()) {
      Widget->setGeometry(QRect(CentredOn(Screen, Widget->size()), Widget->size()));
    }
  }
  Widget->show();
  if (Form.Scaled().Position == TPosition::poScreenCenter) new TFrameCentring(Widget);
  new TScreenFollower(Form, Widget->windowHandle());
  if (!Form.TabChain().empty()) qt::WidgetOf(*Form.TabChain().front())->setFocus();
}

}  // namespace backend
}  // namespace forms
