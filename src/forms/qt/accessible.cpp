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

// Text that a braille display shows and a screen reader does not speak: a label without a
// name, whose text is there to be read.
class TUnspokenText final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TUnspokenText(QLabel* Label) : QAccessibleWidget(Label, QAccessible::StaticText) {}

  QString text(QAccessible::Text) const override { return {}; }
  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }

  // QAccessibleTextInterface: the label's text, read only, nothing selected
  QString text(int Start, int End) const override { return Shown().mid(Start, End - Start); }
  int characterCount() const override { return int(Shown().size()); }
  void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int Offset, int* Start, int* End) const override {
    *Start = *End = Offset;
    return {};
  }

 private:
  QString Shown() const { return static_cast<const QLabel*>(widget())->text(); }
};

// What a window announces. Orca presents neither text inserted where the focus is not, nor a
// changed name or description (Qt sends them malformed), nor alerts (Qt sends none); it does
// present a notification as it is shown, with its name, every time it is shown anew. It
// brailles, and keeps in its history of notifications, only the labels inside it, and of
// those only the text that the name does not already hold; it speaks their names too. So the
// name holds the text as spoken, and an unspoken label the text on one line, as a braille
// display shows it.
const QString NoticeName = QStringLiteral("Announcement");

QLabel* NoticeTextOf(QWidget* Window) {
  if (auto* Notice = Window->findChild<QWidget*>(NoticeName, Qt::FindDirectChildrenOnly)) {
    return Notice->findChild<QLabel*>();
  }
  auto* Notice = new QWidget(Window);
  Notice->setObjectName(NoticeName);
  Notice->setFocusPolicy(Qt::NoFocus);
  Notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  Notice->setGeometry(0, 0, 0, 0);  // nothing on screen
  QAccessible::registerAccessibleInterface(
      new TAccessible(Notice, QAccessible::Notification, nullptr));
  auto* Text = new QLabel(Notice);
  Text->setTextFormat(Qt::PlainText);
  Text->setGeometry(0, 0, 0, 0);
  QAccessible::registerAccessibleInterface(new TUnspokenText(Text));
  return Text;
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
  QLabel* Label = qt::NoticeTextOf(qt::WidgetOf(Control)->window());
  QWidget* Notice = Label->parentWidget();
  Notice->hide();
  Notice->setAccessibleName(qt::Str(Text));
  Label->setText(qt::Str(Text).simplified());
  Notice->show();
}

}  // namespace forms::backend
