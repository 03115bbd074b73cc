// The window as a user meets it, on Qt's offscreen platform.
#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "U_Tarnwick.h"
#include "backend.h"
#include "memo_text.h"
#include "qt/native.h"
#include "scaling.h"
#include "test_main.h"
#include "throwing_form.h"

namespace {

// The character height, in device pixels, of the font Qt resolved for W.
qreal ResolvedPixelSize(const QWidget* W) {
  return QFontInfo(W->font()).pixelSize() * W->devicePixelRatioF();
}

// W's bounds in device pixels, relative to its parent.
QRectF DeviceBounds(const QWidget* W) {
  const qreal Ratio = W->devicePixelRatioF();
  return {W->x() * Ratio, W->y() * Ratio, W->width() * Ratio, W->height() * Ratio};
}

// The layout's rule worked out by hand for each resolution the tests run at, one row of
// tests/data/window-sizes.txt.
struct TExpected {
  int PixelsPerInch;
  QSize Client;
  QRect Credit, Panel, Button, Memo;
  int FormFont, CreditFont;  // character heights in pixels
};

// The rows of window-sizes.txt; a line that does not read as a row ends the test program.
std::vector<TExpected> ReadExpectations() {
  std::vector<TExpected> Rows;
  for (const QString& Line : TestData("window-sizes.txt").split(u'\n')) {
    if (Line.isEmpty() || Line.startsWith(u'#')) continue;
    int p, w, h, r[4][4], f, c;
    const int Read = std::sscanf(
        qPrintable(Line), "%d %dx%d %d,%d,%d,%d %d,%d,%d,%d %d,%d,%d,%d %d,%d,%d,%d %d %d", &p, &w,
        &h, &r[0][0], &r[0][1], &r[0][2], &r[0][3], &r[1][0], &r[1][1], &r[1][2], &r[1][3],
        &r[2][0], &r[2][1], &r[2][2], &r[2][3], &r[3][0], &r[3][1], &r[3][2], &r[3][3], &f, &c);
    if (Read != 21) {
      std::fprintf(stderr, "window-sizes.txt: cannot read \"%s\"\n", qPrintable(Line));
      std::exit(2);
    }
    const auto Rect = [&](int i) { return QRect(r[i][0], r[i][1], r[i][2], r[i][3]); };
    Rows.push_back({p, {w, h}, Rect(0), Rect(1), Rect(2), Rect(3), f, c});
  }
  return Rows;
}
const std::vector<TExpected> Expectations = ReadExpectations();

// The desktop's resolution changed as a desktop changes it (XSETTINGS Xft/DPI), by the
// command TARNWICK_SET_DPI names; false where there is none, or the screen did not follow.
bool SetDesktopDpi(int PixelsPerInch) {
  const QString Command = qEnvironmentVariable("TARNWICK_SET_DPI");
  if (Command.isEmpty()) return false;
  if (QProcess::execute(Command, {QString::number(PixelsPerInch)}) != 0) return false;
  return QTest::qWaitFor(
      [&] { return QGuiApplication::primaryScreen()->logicalDotsPerInchY() == PixelsPerInch; },
      5000);
}

// What the rule gives at this screen's resolution; fails the test where there is no row.
const TExpected* Expected() {
  for (const TExpected& e : Expectations) {
    if (e.PixelsPerInch == forms::backend::ScreenPixelsPerInch()) return &e;
  }
  return nullptr;
}

// The sides of Bounds (device pixels) in Shot that are not a frame line: a line of one
// colour, neither the memo's base colour inside nor the panel's outside.
QString MissingFrameSides(const QImage& Shot, const QRect& Bounds, const QColor& Base) {
  struct TSide {
    const char* Name;
    QPoint From, Step, Outside;
    int Length;
  };
  const QRect& b = Bounds;
  const TSide Sides[] = {
      {"top", b.topLeft() + QPoint(2, 0), {1, 0}, {0, -1}, b.width() - 4},
      {"bottom", b.bottomLeft() + QPoint(2, 0), {1, 0}, {0, 1}, b.width() - 4},
      {"left", b.topLeft() + QPoint(0, 2), {0, 1}, {-1, 0}, b.height() - 4},
      {"right", b.topRight() + QPoint(0, 2), {0, 1}, {1, 0}, b.height() - 4},
  };
  QStringList Missing;
  for (const TSide& s : Sides) {
    const QColor Line = Shot.pixelColor(s.From);
    bool Drawn = Line != Base && Line != Shot.pixelColor(s.From + s.Outside);
    for (int i = 1; Drawn && i < s.Length; ++i)
      Drawn = Shot.pixelColor(s.From + i * s.Step) == Line;
    if (!Drawn) Missing << s.Name;
  }
  return Missing.join(' ');
}

// A layout value (device pixels) as Qt shows it at W's ratio: itself at 1, where the window
// is drawn in device pixels; at an integer ratio above it (Wayland at scale 2) Qt places
// widgets and sizes fonts in whole logical pixels, so it is the nearest multiple of the
// ratio, halves rounded up (a 27 px font is 28 px).
qreal AsShown(int DevicePixels, const QWidget* W) {
  const int Ratio = int(W->devicePixelRatioF());
  return qreal(Ratio) * std::lround(qreal(DevicePixels) / Ratio);
}

bool OnWayland() {
  return QGuiApplication::platformName() == "wayland";
}

// The compositor's whole output, from weston-screenshooter (which weston --debug allows);
// a null image where there is none.
QImage WestonOutput() {
  QTemporaryDir Folder;
  QProcess Shooter;
  Shooter.setWorkingDirectory(Folder.path());
  Shooter.start("weston-screenshooter", {});
  if (!Shooter.waitForFinished(10000) || Shooter.exitStatus() != QProcess::NormalExit ||
      Shooter.exitCode() != 0)
    return {};
  const QStringList Shots = QDir(Folder.path()).entryList({"*.png"});
  return Shots.size() == 1 ? QImage(Folder.filePath(Shots.front())) : QImage();
}

// Where Whole shows Part unchanged, pixel for pixel; nothing where it does not.
std::optional<QPoint> Find(const QImage& WholeImage, const QImage& PartImage) {
  const QImage Whole = WholeImage.convertToFormat(QImage::Format_RGB32);
  const QImage Part = PartImage.convertToFormat(QImage::Format_RGB32);
  if (Part.isNull() || Whole.width() < Part.width() || Whole.height() < Part.height()) return {};
  const auto Row = [](const QImage& Image, int x, int y) {
    return reinterpret_cast<const QRgb*>(Image.constScanLine(y)) + x;
  };
  const std::size_t RowBytes = std::size_t(Part.width()) * sizeof(QRgb);
  // The first row of Part that is not of one colour, so few places match it by chance.
  int Anchor = 0;
  while (Anchor + 1 < Part.height() &&
         std::all_of(Row(Part, 0, Anchor), Row(Part, 0, Anchor) + Part.width(),
                     [&](QRgb c) { return c == Part.pixel(0, Anchor); }))
    ++Anchor;
  for (int y = 0; y + Part.height() <= Whole.height(); ++y) {
    for (int x = 0; x + Part.width() <= Whole.width(); ++x) {
      if (std::memcmp(Row(Whole, x, y + Anchor), Row(Part, 0, Anchor), RowBytes) != 0) continue;
      bool Same = true;
      for (int r = 0; Same && r < Part.height(); ++r)
        Same = std::memcmp(Row(Whole, x, y + r), Row(Part, 0, r), RowBytes) == 0;
      if (Same) return QPoint(x, y);
    }
  }
  return {};
}

// What the screen shows of W, in device pixels. On Wayland, where a client learns neither
// the screen's content nor its window's place, the part of the compositor's output that
// shows what W draws, unscaled; a null image while the output does not show it so.
QImage ScreenGrab(QWidget* W) {
  if (!OnWayland()) return W->screen()->grabWindow(W->winId()).toImage();
  const QImage Drawn = W->grab().toImage();
  const QImage Output = WestonOutput();
  const std::optional<QPoint> At = Find(Output, Drawn);
  return At ? Output.copy(QRect(*At, Drawn.size())) : QImage();
}

template <class W = QWidget>
W* Widget(const forms::TComponent* Component) {
  return qobject_cast<W*>(forms::qt::WidgetOf(*Component));
}

// Records the open requests the desktop would get.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public Q_SLOTS:
  void open(const QUrl& Url) { Opened.append(Url); }
};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TForm1> Form;

  QPlainTextEdit* Memo() const { return Widget<QPlainTextEdit>(Form->Memo1); }
  QPushButton* Button() const { return Widget<QPushButton>(Form->SearcBtn); }
  QWidget* Window() const { return Widget(Form.get()); }

 private Q_SLOTS:
  // The resolution the run gives the rule (the desktop's, times the user's Qt factors).
  void initTestCase() {
    const int Want = qEnvironmentVariableIntValue("TARNWICK_EXPECTED_PPI");
    QVERIFY2(Want, "TARNWICK_EXPECTED_PPI is not set");
    QCOMPARE(forms::backend::ScreenPixelsPerInch(), Want);
  }

  void init() {
    QVERIFY2(Expected(), qPrintable(QString("no expectations at %1 pixels per inch")
                                        .arg(forms::backend::ScreenPixelsPerInch())));
    QTest::failOnWarning(QRegularExpression(".*"));
    // With TARNWICK_START_DPI, every test sees the window after the desktop changed its
    // resolution from that one to the one it had when the test began.
    const int Final = forms::backend::ScreenPixelsPerInch();
    const int Start = qEnvironmentVariableIntValue("TARNWICK_START_DPI");
    if (Start) QVERIFY2(SetDesktopDpi(Start), "the desktop's resolution could not be set");
    Form = std::make_unique<TForm1>(nullptr);
    Form->Show();
    if (OnWayland()) {
      // Qt 6.4 cannot activate a window there; the compositor gives the focus.
      QVERIFY(QTest::qWaitForWindowExposed(Window()));
    } else {
      Window()->activateWindow();  // a window manager may leave a new window inactive
      QVERIFY(QTest::qWaitForWindowActive(Window()));
    }
    if (Start) {
      QCOMPARE(Form->Scaled().PixelsPerInch, Start);
      QVERIFY(SetDesktopDpi(Final));
      QTRY_COMPARE(Form->Scaled().PixelsPerInch, Final);
    }
  }
  void cleanup() { Form.reset(); }

  void componentsAreWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QRect>("Bounds");
    const TExpected* e = Expected();
    if (!e) QFAIL("no expectations at this resolution");
    QTest::newRow("form") << "Form1" << QRect(QPoint(0, 0), e->Client);
    QTest::newRow("credit") << "StaticText1" << e->Credit;
    QTest::newRow("panel") << "Panel1" << e->Panel;
    QTest::newRow("button") << "SearcBtn" << e->Button;
    QTest::newRow("memo") << "Memo1" << e->Memo;
  }
  // Exact in device pixels, as drawn, whatever the desktop's scale.
  void componentsAreWhereTheLayoutPutsThem() {
    QFETCH(QString, Name);
    QFETCH(QRect, Bounds);
    QWidget* W = Name == "Form1" ? Window() : Window()->findChild<QWidget*>(Name);
    QVERIFY(W);
    QRectF Got = DeviceBounds(W);
    if (Name == "Form1") Got.moveTopLeft({0, 0});
    // at an integer ratio above 1, each edge as shown (so components that meet still meet)
    const QPointF TopLeft(AsShown(Bounds.x(), W), AsShown(Bounds.y(), W));
    const QPointF BottomRight(AsShown(Bounds.x() + Bounds.width(), W),
                              AsShown(Bounds.y() + Bounds.height(), W));
    QCOMPARE(Got, QRectF(TopLeft, BottomRight));
  }

  void theMemoFrameIsDrawnOnAllFourSides() {
    // where the memo is (its place is checked above), in the window's device pixels
    // (at an integer ratio above 1 a line is as wide as the ratio: its inner pixel at the
    // bottom and right, where the outer one is the line's shading)
    const int Inset = int(Memo()->devicePixelRatioF()) - 1;
    const QRect Bounds = DeviceBounds(Memo())
                             .translated(DeviceBounds(Widget(Form->Panel1)).topLeft())
                             .toRect()
                             .adjusted(0, 0, -Inset, -Inset);
    const QColor Base = Memo()->palette().color(QPalette::Base);
    const auto Missing = [&] {
      const QImage Shot = ScreenGrab(Window());
      // The X server may show the window at its former size for a moment.
      if (!Shot.rect().contains(Bounds.adjusted(-1, -1, 1, 1))) return QString("not all shown");
      return MissingFrameSides(Shot, Bounds, Base);
    };
    QTRY_COMPARE(Missing(), QString());
  }

  void settingsAreTheLayouts() {
    QCOMPARE(Window()->windowTitle(), "Tarnwick");
    QCOMPARE(Button()->text(), "Search");
    QVERIFY(!Button()->isDefault());

    // The fonts as Qt resolved them, at the rule's pixel sizes.
    const QFont FormFont = Window()->font();
    QCOMPARE(QFontInfo(FormFont).family(), "Liberation Sans");
    QCOMPARE(ResolvedPixelSize(Window()), AsShown(Expected()->FormFont, Window()));
    QCOMPARE(ResolvedPixelSize(Memo()), AsShown(Expected()->FormFont, Memo()));
    QCOMPARE(ResolvedPixelSize(Button()), AsShown(Expected()->FormFont, Button()));
    QCOMPARE(Memo()->font(), FormFont);
    QCOMPARE(Button()->font(), FormFont);

    auto* Credit = Widget<QLabel>(Form->StaticText1);
    QCOMPARE(Credit->text(), "Tarnwick, made by the Tarnwick project: tarnwick.example");
    QCOMPARE(QFontInfo(Credit->font()).family(), "Liberation Sans");
    QCOMPARE(ResolvedPixelSize(Credit), AsShown(Expected()->CreditFont, Credit));
    QVERIFY(QFontInfo(Credit->font()).bold());
    QVERIFY(QFontInfo(Credit->font()).underline());
    QCOMPARE(Credit->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(Credit->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(Credit->alignment() & Qt::AlignHCenter);

    QCOMPARE(Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // at word boundaries, and inside a word too long for a line, as an edit box wraps
    QCOMPARE(Memo()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(!Memo()->isReadOnly());
  }

  // Whatever the scale, the credit line's text fits it and the memo shows its first lines.
  void theCreditLineAndTheMemosLinesAreVisible() {
    auto* Credit = Widget<QLabel>(Form->StaticText1);
    const QFontMetrics Metrics(Credit->font());
    QVERIFY(Window()->rect().contains(Credit->geometry()));
    QVERIFY(Metrics.horizontalAdvance(Credit->text()) <= Credit->width());
    QVERIFY(Metrics.height() <= Credit->height());
    QTextCursor Last(Memo()->document()->findBlockByNumber(Description.count('\n') - 1));
    Last.movePosition(QTextCursor::EndOfBlock);
    QVERIFY(Memo()->viewport()->rect().contains(Memo()->cursorRect(Last)));
  }

  void longLinesWrapBetweenWordsAndLongWordsAnywhere() {
    QString Paragraph = Description;  // its lines as one long line
    Paragraph.replace('\n', ' ');
    const QString Word(300, 'L');
    Memo()->moveCursor(QTextCursor::End);
    Memo()->insertPlainText(Paragraph + '\n' + Word);
    const QTextBlock Long = Memo()->document()->lastBlock().previous();
    QCOMPARE(Long.text(), Paragraph);
    const QTextLayout* Lines = Long.layout();
    QVERIFY(Lines->lineCount() >= 3);
    for (int i = 1; i < Lines->lineCount(); ++i) {
      const int Start = Lines->lineAt(i).textStart();
      QVERIFY2(Paragraph[Start - 1] == ' ' && Paragraph[Start] != ' ',
               qPrintable("line " + QString::number(i) +
                          " starts inside a word: " + Paragraph.mid(Start - 5, 10)));
    }
    QVERIFY(Memo()->document()->lastBlock().layout()->lineCount() >= 2);
  }

  void theApplicationIsNamedAndCarriesItsIcon() {
    QCOMPARE(QCoreApplication::applicationName(), "Window_test");  // this is bin/window_test
    QCOMPARE(QGuiApplication::desktopFileName(), "org.tarnwick.Tarnwick");
    const QIcon Icon = Window()->windowIcon();
    QVERIFY(!Icon.isNull());
    QCOMPARE(Icon.pixmap(32, 32).toImage().pixelColor(16, 8),
             QColor(255, 255, 0));  // the top prime
  }

  void startsWithTheDescription() { QCOMPARE(Memo()->toPlainText(), Description); }

  // The whole window, frame included where the window manager tells it.
  void isCentredOnTheScreen() {
    const QRect Screen = Window()->screen()->geometry();
    QTRY_VERIFY2(qAbs(Window()->frameGeometry().center().x() - Screen.center().x()) <= 1 &&
                     qAbs(Window()->frameGeometry().center().y() - Screen.center().y()) <= 1,
                 qPrintable(QString("frame at %1,%2 %3x%4")
                                .arg(Window()->frameGeometry().x())
                                .arg(Window()->frameGeometry().y())
                                .arg(Window()->frameGeometry().width())
                                .arg(Window()->frameGeometry().height())));
  }

  void eachPressAppendsTheReport_data() {
    QTest::addColumn<int>("How");
    QTest::newRow("mouse click") << 0;
    QTest::newRow("space") << 1;
    QTest::newRow("enter") << 2;
  }
  void eachPressAppendsTheReport() {
    QFETCH(int, How);
    QCOMPARE(QApplication::focusWidget(), Button());
    for (const QString& Expected : {Description + Report, Description + Report + Report}) {
      if (How == 0) QTest::mouseClick(Button(), Qt::LeftButton);
      if (How == 1) QTest::keyClick(Button(), Qt::Key_Space);
      if (How == 2) QTest::keyClick(Button(), Qt::Key_Return);
      QCOMPARE(Memo()->toPlainText(), Expected);
    }
  }

  // After a press the caret sits after the report and the view shows the report's end.
  void theNewestReportIsInViewAfterEveryPress() {
    const auto InView = [this] {
      QTextCursor Start(Memo()->document()->lastBlock().previous());
      QTextCursor End = Start;
      End.movePosition(QTextCursor::EndOfBlock);
      return Start.block().text() == "\t(11+47+71) div 3 = 43 (prime)" &&
             Memo()->viewport()->rect().contains(Memo()->cursorRect(Start) |
                                                 Memo()->cursorRect(End));
    };
    QTest::mouseClick(Button(), Qt::LeftButton);
    QVERIFY(InView());
    const QImage Shown = Memo()->viewport()->grab().toImage();
    QTest::keyClick(Button(), Qt::Key_Space);
    QVERIFY(InView());
    QVERIFY(Memo()->viewport()->grab().toImage() != Shown);
  }

  void theCaretStartsAtTheTopAndEndsAfterEachReport() {
    QTest::keyClick(Button(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Memo());
    QCOMPARE(Memo()->textCursor().position(), 0);
    QVERIFY(!Memo()->textCursor().hasSelection());

    QTest::keyClick(Memo(), Qt::Key_Down, Qt::ShiftModifier);  // a selection of the user's
    QVERIFY(Memo()->textCursor().hasSelection());
    QTest::mouseClick(Button(), Qt::LeftButton);
    QVERIFY(!Memo()->textCursor().hasSelection());
    QTextCursor End(Memo()->document());
    End.movePosition(QTextCursor::End);
    QCOMPARE(Memo()->textCursor().position(), End.position());
  }

  void typedTextStaysAndTheReportFollowsIt_data() {
    QTest::addColumn<bool>("EmptyFirst");  // the user selects all and deletes it first
    QTest::addColumn<QString>("Typed");    // at the end of the memo; a line break is Enter
    QTest::addColumn<QString>("Before");   // what precedes the report then
    QTest::newRow("a line left open") << false << "my own note" << Description + "my own note\n";
    QTest::newRow("a line ended with Enter") << false << "my own note\n"
                                             << Description + "my own note\n";
    QTest::newRow("a whitespace-only line left open") << false << "   " << Description + "   \n";
    QTest::newRow("the memo emptied") << true << ""
                                      << "";
    QTest::newRow("the emptied memo with a line left open") << true << "x"
                                                            << "x\n";
  }
  void typedTextStaysAndTheReportFollowsIt() {
    QFETCH(bool, EmptyFirst);
    QFETCH(QString, Typed);
    QFETCH(QString, Before);
    Memo()->setFocus();
    if (EmptyFirst) {
      QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(Memo(), Qt::Key_Delete);
    }
    QTest::keyClick(Memo(), Qt::Key_End, Qt::ControlModifier);
    for (const QChar c : Typed) {
      c == '\n' ? QTest::keyClick(Memo(), Qt::Key_Return) : QTest::keyClick(Memo(), c.toLatin1());
    }
    QTest::mouseClick(Button(), Qt::LeftButton);
    QCOMPARE(Memo()->toPlainText(), Before + Report);
  }

  void aReportCannotBeUndone() {
    Memo()->setFocus();
    QTest::keyClick(Memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Memo(), "typed");
    QTest::mouseClick(Button(), Qt::LeftButton);
    Memo()->setFocus();
    QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Memo()->toPlainText(), Description + "typed\n" + Report);

    QTest::keyClicks(Memo(), "again");  // what is typed after it can be
    QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Memo()->toPlainText(), Description + "typed\n" + Report);
  }

  void theCreditOpensTheHomePageOncePerClick() {
    UrlRecorder Recorder;
    QDesktopServices::setUrlHandler("https", &Recorder, "open");
    auto* Credit = Widget(Form->StaticText1);
    QTest::mouseClick(Credit, Qt::LeftButton);
    QTest::mouseClick(Credit, Qt::LeftButton);
    // A press opens nothing; a release after moving off the line neither, as a click works.
    QTest::mousePress(Credit, Qt::LeftButton);
    const qsizetype AfterPress = Recorder.Opened.size();
    const QPoint Off(Credit->width() / 2, -Credit->height());
    QTest::mouseMove(Credit, Off);
    QTest::mouseRelease(Credit, Qt::LeftButton, {}, Off);
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(AfterPress, 2);
    const QUrl Published("https://tarnwick.example/");
    QCOMPARE(Recorder.Opened, QList<QUrl>({Published, Published}));
    QCOMPARE(Memo()->toPlainText(), Description);
  }

  void aScaleChangeKeepsWhatTheMemoShows_data() {
    QTest::addColumn<int>("Presses");
    QTest::addColumn<int>("CaretBlock");  // where the user puts the caret; -1: after the report
    QTest::newRow("the caret after the newest report") << 2 << -1;
    QTest::newRow("the caret put further up") << 20 << 70;
  }
  // A change of the desktop's resolution keeps the memo's text, its caret and the line at
  // the top of its view; the window takes the new fixed size.
  void aScaleChangeKeepsWhatTheMemoShows() {
    QFETCH(int, Presses);
    QFETCH(int, CaretBlock);
    const int Now = forms::backend::ScreenPixelsPerInch();
    if (qEnvironmentVariableIsEmpty("TARNWICK_SET_DPI"))
      QSKIP("no way to change the desktop's resolution here");
    for (int i = 0; i < Presses; ++i) QTest::mouseClick(Button(), Qt::LeftButton);
    QTextCursor Caret = Memo()->textCursor();
    if (CaretBlock >= 0) {
      Caret = QTextCursor(Memo()->document()->findBlockByNumber(CaretBlock));
      Caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
      Memo()->setTextCursor(Caret);
    }
    const auto TopBlock = [this] { return Memo()->cursorForPosition({2, 2}).blockNumber(); };
    const int Top = TopBlock();
    const QString Text = Memo()->toPlainText();
    QVERIFY(Top > 0);
    const int Other = Now == 120 ? 144 : 120;
    QVERIFY(SetDesktopDpi(Other));
    QTRY_COMPARE(Form->Scaled().PixelsPerInch, Other);
    QCOMPARE(Memo()->toPlainText(), Text);
    QCOMPARE(Memo()->textCursor().position(), Caret.position());
    QCOMPARE(TopBlock(), Top);
    QCOMPARE(Window()->minimumSize(), Window()->maximumSize());
    QTRY_COMPARE(DeviceBounds(Window()).size(),
                 QSizeF(Form->Scaled().ClientWidth, Form->Scaled().ClientHeight));
    QVERIFY(SetDesktopDpi(Now));
    QTRY_COMPARE(Form->Scaled().PixelsPerInch, Now);
  }

  // From the keyboard exactly as by a click: one request per press, the memo as it was.
  void enterOrSpaceOnTheCreditLineOpensTheHomePage() {
    UrlRecorder Recorder;
    QDesktopServices::setUrlHandler("https", &Recorder, "open");
    auto* Credit = Widget(Form->StaticText1);
    QTest::keyClick(Button(), Qt::Key_Backtab, Qt::ShiftModifier);
    const bool Reached = QApplication::focusWidget() == Credit;
    for (const Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      QTest::keyClick(Credit, Key);
    }
    // A key held down repeats, flagged as a repeat or, as X servers deliver most repeats,
    // unflagged as a release and a press at one time; it still opens once. Pressed again
    // after its release, it opens again.
    const auto Send = [Credit](QEvent::Type Type, quint64 Time, bool Flagged) {
      QKeyEvent Key(Type, Qt::Key_Return, Qt::NoModifier, QString(), Flagged);
      Key.setTimestamp(Time);
      QApplication::sendEvent(Credit, &Key);
    };
    Send(QEvent::KeyPress, 1000, false);
    Send(QEvent::KeyPress, 1660, true);
    for (quint64 Time = 1700; Time < 2100; Time += 40) {
      Send(QEvent::KeyRelease, Time, false);
      Send(QEvent::KeyPress, Time, false);
    }
    Send(QEvent::KeyRelease, 2100, false);
    Send(QEvent::KeyPress, 2500, false);
    Send(QEvent::KeyRelease, 2600, false);
    QDesktopServices::unsetUrlHandler("https");
    QVERIFY(Reached);
    QCOMPARE(Recorder.Opened, QList<QUrl>(5, QUrl("https://tarnwick.example/")));
    QCOMPARE(Memo()->toPlainText(), Description);
    QCOMPARE(QApplication::focusWidget(), Credit);
  }

  // Every control shows the focus while it has it, from the start as after keys: a frame
  // that reads against what it covers at 3:1 or more (WCAG 2.4.7, 1.4.11), as wide as the
  // layout makes a line of one design pixel.
  void theFocusIsShownFromTheStart() {
    QWidget* Chain[] = {Button(), Memo(), Widget(Form->StaticText1)};
    QImage Focused[3], Unfocused[3];
    const auto Grab = [](QWidget* W) {
      return W->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage AtStart = Grab(Button());
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(QApplication::focusWidget(), Chain[i]);
      Focused[i] = Grab(Chain[i]);
      QTest::keyClick(Chain[i], Qt::Key_Tab);
      Unfocused[i] = Grab(Chain[i]);
    }
    QCOMPARE(Grab(Button()), AtStart);
    const int Line =
        std::max(1, forms::MulDiv(1, Form->Scaled().TextHeight, TForm1::Layout.TextHeight));
    const auto Luminance = [](QRgb c) {
      const auto Channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * Channel(qRed(c)) + 0.7152 * Channel(qGreen(c)) + 0.0722 * Channel(qBlue(c));
    };
    const auto Contrast = [&](QRgb a, QRgb b) {
      const double x = Luminance(a) + 0.05, y = Luminance(b) + 0.05;
      return std::max(x, y) / std::min(x, y);
    };
    for (int i = 0; i < 3; ++i) {
      const QImage& f = Focused[i];
      const QImage& u = Unfocused[i];
      // From each side's middle inwards, the first pixels the focus changes are the frame's
      // and as wide as a line.
      const QPoint Middle(f.width() / 2, f.height() / 2);
      const struct {
        QPoint From, Step;
      } Sides[] = {{{0, Middle.y()}, {1, 0}},
                   {{f.width() - 1, Middle.y()}, {-1, 0}},
                   {{Middle.x(), 0}, {0, 1}},
                   {{Middle.x(), f.height() - 1}, {0, -1}}};
      for (const auto& Side : Sides) {
        QPoint p = Side.From;
        while (f.rect().contains(p) && f.pixel(p) == u.pixel(p)) p += Side.Step;
        int Width = 0;
        for (; f.rect().contains(p) && Contrast(f.pixel(p), u.pixel(p)) >= 3; p += Side.Step) {
          ++Width;
        }
        QVERIFY2(Width >= Line, qPrintable(QString("%1: from %2,%3 the focus shows %4 pixels at "
                                                   "3:1 or more, want %5")
                                               .arg(Chain[i]->objectName())
                                               .arg(Side.From.x())
                                               .arg(Side.From.y())
                                               .arg(Width)
                                               .arg(Line)));
      }
    }
  }

  // The credit line shows that it has the focus, and only while it has it.
  void theCreditLineShowsTheFocus() {
    auto* Credit = Widget(Form->StaticText1);
    const auto Shown = [Credit] { return Credit->grab().toImage(); };
    const QImage Unfocused = Shown();
    QTest::keyClick(Button(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Credit);
    QVERIFY(Shown() != Unfocused);
    QTest::keyClick(Credit, Qt::Key_Tab);
    QCOMPARE(Shown(), Unfocused);
  }

  // Each press shows the announcement anew, with the report as its text; it takes neither
  // the focus nor any room on screen.
  void eachPressIsAnnouncedWhereTheFocusStays() {
    struct TShows : QObject {
      int Count = 0;
      bool eventFilter(QObject*, QEvent* Event) override {
        Count += Event->type() == QEvent::Show;
        return false;
      }
    } Shows;
    QTest::mouseClick(Button(), Qt::LeftButton);
    auto* Notice = Window()->findChild<QWidget*>("Announcement");
    QVERIFY(Notice);
    Notice->installEventFilter(&Shows);
    QTest::keyClick(Button(), Qt::Key_Space);
    QTest::keyClick(Button(), Qt::Key_Return);
    QCOMPARE(Shows.Count, 2);
    QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Notice);
    QVERIFY(Accessible);
    QCOMPARE(Accessible->role(), QAccessible::Notification);
    QCOMPARE(Accessible->text(QAccessible::Name), QString(Report).remove(0, 1).chopped(1));
    QVERIFY(Notice->isVisible());
    QCOMPARE(Notice->size(), QSize(0, 0));
    QCOMPARE(Notice->focusPolicy(), Qt::NoFocus);
    QCOMPARE(QApplication::focusWidget(), Button());
    QCOMPARE(Window()->findChildren<QWidget*>("Announcement").size(), 1);
  }

  // A resize or a maximise asked of the window manager leaves the window as it was, every
  // pixel of it as drawn before.
  void keepsItsSize() {
    const QSize Size = Window()->size();
    const auto Shot = [this] { return ScreenGrab(Window()); };
    QTRY_COMPARE(Shot().size(), Size * Window()->devicePixelRatioF());
    QTest::qWait(200);  // drawn in full (after a change of resolution too)
    const QImage Before = Shot();
    Window()->resize(Size * 2);
    QCOMPARE(Window()->size(), Size);
    Window()->showMaximized();
    QTRY_COMPARE(Window()->size(), Size);
    QTRY_VERIFY(!Window()->isMaximized());
    // What a window manager does with the request, it has done by now; a Wayland
    // compositor may have the window fill the screen a moment before it is given back.
    QTest::qWait(200);
    QTRY_COMPARE(Window()->size(), Size);
    QTRY_VERIFY(!Window()->isMaximized());
    QTRY_COMPARE(Shot(), Before);
  }

  void tabGoesRoundButtonMemoAndCreditLine() {
    QWidget* Credit = Widget(Form->StaticText1);
    QCOMPARE(QApplication::focusWidget(), Button());
    for (QWidget* Next : {static_cast<QWidget*>(Memo()), Credit, static_cast<QWidget*>(Button())}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // no tab character in the memo
      QCOMPARE(QApplication::focusWidget(), Next);
    }
    for (QWidget* Next : {Credit, static_cast<QWidget*>(Memo())}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), Next);
    }

    QTest::keyClick(Memo(), Qt::Key_Return);  // a new line, not a search
    QCOMPARE(Memo()->toPlainText().count('\n'), Description.count('\n') + 1);
    QVERIFY(!Memo()->toPlainText().contains("Solution"));
  }

  void aHandlerWithoutAMethodIsAnErrorAtLoad() {
    forms::TButton* Button1 = nullptr;
    struct TBadForm : forms::TForm {
      using TForm::TForm;
    } Bad(nullptr);
    const forms::TFormLayout Layout{.Name = "Form8",
                                    .Font = {.Name = "Arial", .Height = -14},
                                    .PixelsPerInch = 120,
                                    .TextHeight = 16,
                                    .Components = {{.Name = "Button1",
                                                    .Kind = forms::TComponentKind::Button,
                                                    .Parent = "Form8",
                                                    .OnClick = "Button1Clik"}}};
    try {
      Bad.LoadLayout(Layout, {.Fields = {forms::Field("Button1", Button1)}});
      QFAIL("loaded a layout naming a missing handler");
    } catch (const forms::EFormLayoutError& E) {
      QCOMPARE(QString(E.what()),
               "Form8: Button1.OnClick names \"Button1Clik\", which the form does not publish");
    }
  }

  void anExceptionFromAHandlerIsShownAndTheProgramGoesOn() {
    // The offscreen platform says this of every dialog it shows.
    if (QGuiApplication::platformName() == "offscreen") {
      QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    }
    TThrowingForm Throwing(nullptr);
    QString Shown;
    QTimer::singleShot(0, [&Shown] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!Box) return;
      Shown = Box->text();
      Box->close();
    });
    QTest::mouseClick(Widget(Throwing.Button1), Qt::LeftButton);
    QCOMPARE(Shown, "the first click fails");
    QTest::mouseClick(Widget(Throwing.Button1), Qt::LeftButton);
    QCOMPARE(Throwing.Clicks, 2);
  }
};

TARNWICK_TEST_MAIN(WindowTest)

#include "window_test.moc"
