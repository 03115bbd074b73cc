// A memo on Qt: plain text, word-wrapped, without scroll bars.
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms {
namespace {

QPlainTextEdit* EditOf(const TMemo& Memo) {
  return static_cast<QPlainTextEdit*>(qt::WidgetOf(Memo));
}

// Tab stops every eight average characters, as a Windows edit box sets them.
void SetTabStops(QPlainTextEdit* Edit) {
  Edit->setTabStopDistance(8 * QFontMetricsF(Edit->font()).averageCharWidth());
}

// Its tab stops follow its font, which a change of the screen's resolution changes.
class TMemoEdit final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void changeEvent(QEvent* Event) override {
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) SetTabStops(this);
  }
};

}  // namespace

namespace backend {

std::unique_ptr<TNative> CreateMemo(TMemo&, TNative& Parent, const TComponentLayout& Scaled,
                                    const TFontLayout& Font) {
  auto* Edit = new TMemoEdit(static_cast<qt::TQtNative&>(Parent).Widget);
  qt::Place(Edit, Scaled, Font);
  Edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Edit->setTabChangesFocus(true);
  SetTabStops(Edit);
  QString Text;
  for (std::string_view Line : Scaled.Lines) {
    Text += qt::Str(Line) + u'\n';
  }
  Edit->document()->setPlainText(Text);  // the edit's own would also lay out to show the cursor
  // The caret at the start, where an edit box has it when the focus first comes in.
  QTextCursor Start = Edit->textCursor();
  Start.movePosition(QTextCursor::Start);
  Edit->setTextCursor(Start);
  return std::make_unique<qt::TQtNative>(Edit);
}

void AddLine(TMemo& Memo, const std::string& Line) {
  QPlainTextEdit* Edit = EditOf(Memo);
  QTextDocument* Document = Edit->document();
  // As in an edit box, an added line cannot be undone and empties the undo history;
  // so the history does not grow with every line the program adds.
  Document->setUndoRedoEnabled(false);
  QTextCursor Cursor(Document);
  Cursor.movePosition(QTextCursor::End);
  Cursor.beginEditBlock();
  // A last line the user left without a break gets one, so Line starts a line of its own.
  if (!Document->lastBlock().text().isEmpty()) Cursor.insertBlock();
  Cursor.insertText(QString::fromStdString(Line));
  Cursor.insertBlock();
  Cursor.endEditBlock();
  Document->setUndoRedoEnabled(true);
  // As an edit box's added text does: the caret after it, any selection gone, and the
  // view scrolled to show it, so that the newest report is in sight.
  Edit->setTextCursor(Cursor);
}

}  // namespace backend
}  // namespace forms
