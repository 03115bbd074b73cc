// What screen readers are told about the form's widgets where Qt's own interfaces fall short:
// Qt exposes a plain top-level widget as a filler and a QFrame with the role its Linux bridge
// gives windows, so a reader never finds the real window active; a label has no action; and
// text added away from the focus reaches no reader.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms::qt {
namespace {

class TAccessible final : public QAccessibleWidget {
 public:
  TAccessible(QWidget* Widget, QAccessible::Role Role, TClickable* Link)
      : QAccessibleWidget(Widget, Role), Link_(Link) {}

  QAccessible::Role role() const override {
    // A static text is a link only while a click of it does something.
    if (Link_) return Link_->OnClick ? QAccessible::Link : QAccessible::StaticText;
    return QAccessibleWidget::role();
  }

  QString text(QAccessible::Text Kind) const override {
    const auto* Label = qobject_cast<const QLabel*>(widget());
    if (Kind == QAccessible::Name && Label && widget()->accessibleName().isEmpty()) {
      return Label->text();
    }
    return QAccessibleWidget::text(Kind);
  }

  QStringList actionNames() const override {
    QStringList Names = QAccessibleWidget::actionNames();
    if (role() == QAccessible::Link && widget()->isEnabled()) Names.prepend(pressAction());
    return Names;
  }

  void doAction(const QString& Name) override {
    if (Name == pressAction() && role() == QAccessible::Link && widget()->isEnabled()) {
      // Queued, as a mouse click is: the reader's call returns before the handler runs.
      QMetaObject::invokeMethod(
          widget(), [Link = Link_] { Link->Click(); }, Qt::QueuedConnection);
    } else {
      QAccessibleWidget::doAction(Name);
    }
  }

 private:
  TClickable* Link_;
};

// What a window announces. Orca presents neither text inserted where the focus is not, nor a
// changed name or description (Qt sends them malformed), nor alerts (Qt sends none); it does
// present a notification as it is shown, with its name, every time it is shown anew.
const QString NoticeName = QStringLiteral("Announcement");

QWidget* NoticeOf(QWidget* Window) {
  if (auto* Notice = Window->findChild<QWidget*>(NoticeName, Qt::FindDirectChildrenOnly)) {
    return Notice;
  }
  auto* Notice = new QWidget(Window);
  Notice->setObjectName(NoticeName);
  Notice->setFocusPolicy(Qt::NoFocus);
  Notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  Notice->setGeometry(0, 0, 0, 0);  // nothing on screen
  QAccessible::registerAccessibleInterface(
      new TAccessible(Notice, QAccessible::Notification, nullptr));
  return Notice;
}

}  // namespace

void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role) {
  QAccessible::registerAccessibleInterface(new TAccessible(Widget, Role, nullptr));
}

void ExposeAsLink(QLabel* Label, TClickable& Link) {
  QAccessible::registerAccessibleInterface(new TAccessible(Label, QAccessible::Link, &Link));
}

}  // namespace forms::qt

namespace forms::backend {

void AnnounceAdded(const TControl& Control, std::string_view Text) {
  QWidget* Notice = qt::NoticeOf(qt::WidgetOf(Control)->window());
  Notice->hide();
  Notice->setAccessibleName(qt::Str(Text));
  Notice->show();
}

}  // namespace forms::backend
