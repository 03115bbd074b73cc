// What screen readers are told about the form's widgets where Qt's own interfaces fall short:
// Qt exposes a plain top-level widget as a filler and a QFrame with the role its Linux bridge
// gives windows, so a reader never finds the real window active; and a label has no action.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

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

}  // namespace

void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role) {
  QAccessible::registerAccessibleInterface(new TAccessible(Widget, Role, nullptr));
}

void ExposeAsLink(QLabel* Label, TClickable& Link) {
  QAccessible::registerAccessibleInterface(new TAccessible(Label, QAccessible::Link, &Link));
}

}  // namespace forms::qt
