// A memo on Qt: plain text, word-wrapped, without scroll bars.
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>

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

// Its tab stops follow its font, which a change of the screen's resolution changes. While it
// has the focus, the focus frame lies over its own frame: the caret alone is hard to find.
class TMemoEdit final : public QPlainTextEdit {
 public:
  TMemoEdit(TMemo& Self, QWidget* Parent) : QPlainTextEdit(Parent), Self_(Self) {}

 protected:
  void changeEvent(QEvent* Event) override {
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) SetTabStops(this);
  }
  // The frame is painted in the edit's own paint events, the text in its viewport's: the
  // focus frame goes over the frame and, where it is the wider, on along the text's edge.
  bool event(QEvent* Event) override {
    const bool Handled = QPlainTextEdit::event(Event);
    if (Event->type() == QEvent::Paint && hasFocus()) {
      QPainter Painter(this);
      qt::DrawFocusFrame(this, Painter, rect(), qt::FocusLineWidth(Self_), FocusColor());
    }
    return Handled;
  }
  void paintEvent(QPaintEvent* Event) override {
    QPlainTextEdit::paintEvent(Event);
    const int Inside = qt::FocusLineWidth(Self_) - int(frameWidth() * devicePixelRatioF());
    if (!hasFocus() || Inside <= 0) return;
    QPainter Painter(viewport());
    qt::DrawFocusFrame(this, Painter, viewport()->rect(), Inside, FocusColor());
  }
  void focusInEvent(QFocusEvent* Event) override {
    QPlainTextEdit::focusInEvent(Event);
    update();
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* Event) override {
    QPlainTextEdit::focusOutEvent(Event);
    update();
    viewport()->update();
  }

 private:
  QColor FocusColor() const { return palette().color(QPalette::WindowText); }

  TMemo& Self_;
};

// The view's line, counted from the document's first, that shows Position; every block up to
// it laid out, so that the count is of the lines as they now wrap.
int LineOf(const QPlainTextEdit* Edit, int Position) {
  QTextDocument* Document = Edit->document();
  const QTextBlock Block = Document->findBlock(Position);
  for (QTextBlock b = Document->begin(); b.isValid() && b != Block.next(); b = b.next()) {
    Document->documentLayout()->blockBoundingRect(b);
  }
  const QTextLine Line = Block.layout()->lineForTextPosition(Position - Block.position());
  return Block.firstLineNumber() + (Line.isValid() ? Line.lineNumber() : 0);
}

}  // namespace

namespace qt {

void KeepTopLine(const TMemo& Memo, const std::function<void()>& Change) {
  QPlainTextEdit* Edit = EditOf(Memo);
  const int Top = Edit->cursorForPosition(QPoint(0, 0)).position();
  Change();
  // The view scrolls by lines: the line that held the top's first character goes on top.
  Edit->verticalScrollBar()->setValue(LineOf(Edit, Top));
}

}  // namespace qt

namespace backend {

std::unique_ptr<TNative> CreateMemo(TMemo& Self, TNative& Parent, const TComponentLayout& Scaled,
                                    const TFontLayout& Font) {
  auto* Edit = new TMemoEdit(Self, static_cast<qt::TQtNative&>(Parent).Widget);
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
