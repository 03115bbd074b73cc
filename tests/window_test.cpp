// The window as a user meets it, on Qt's offscreen platform.
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "U_Tarnwick.h"
#include "backend.h"
#include "memo_text.h"
#include "test_main.h"
#include "throwing_form.h"
#include "qt/native.h"

namespace {

// The character height, in device pixels, that W asks of its font.
int DevicePixelSize(const QWidget* W) {
  const QFont& F = W->font();
  const qreal Logical =
      F.pixelSize() > 0 ? F.pixelSize() : F.pointSizeF() * W->logicalDpiY() / 72.0;
  return qRound(Logical * W->devicePixelRatioF());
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
  void init() {
    QTest::failOnWarning(QRegularExpression(".*"));
    Form = std::make_unique<TForm1>(nullptr);
    Form->Show();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
  }
  void cleanup() { Form.reset(); }

  void componentsAreWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QRect>("Bounds");
    // Liberation Sans: 14 px makes 16 px text, 11 px makes 12 px.
    const bool Design = forms::backend::ScreenPixelsPerInch() == 120;
    QTest::newRow("form") << "Form1" << (Design ? QRect(0, 0, 737, 379) : QRect(0, 0, 553, 284));
    QTest::newRow("credit") << "StaticText1"
                            << (Design ? QRect(0, 356, 737, 23) : QRect(0, 267, 553, 17));
    QTest::newRow("panel") << "Panel1" << (Design ? QRect(0, 0, 737, 356) : QRect(0, 0, 553, 267));
    QTest::newRow("button") << "SearcBtn"
                            << (Design ? QRect(500, 51, 86, 29) : QRect(375, 38, 65, 22));
    QTest::newRow("memo") << "Memo1"
                          << (Design ? QRect(41, 54, 413, 227) : QRect(31, 41, 310, 170));
  }
  void componentsAreWhereTheLayoutPutsThem() {
    QFETCH(QString, Name);
    QFETCH(QRect, Bounds);
    QWidget* W = Name == "Form1" ? Window() : Window()->findChild<QWidget*>(Name);
    QVERIFY(W);
    const qreal Ratio = W->devicePixelRatioF();
    const QRect Device(QPoint(qRound(W->x() * Ratio), qRound(W->y() * Ratio)),
                       QSize(qRound(W->width() * Ratio), qRound(W->height() * Ratio)));
    const QRect Got = Name == "Form1" ? QRect(QPoint(0, 0), Device.size()) : Device;
    // A fractional ratio cannot place every device pixel; allow the one it rounds.
    const int Slack = Ratio == qFloor(Ratio) ? 0 : 1;
    QVERIFY2(qAbs(Got.x() - Bounds.x()) <= Slack && qAbs(Got.y() - Bounds.y()) <= Slack &&
                 qAbs(Got.width() - Bounds.width()) <= Slack &&
                 qAbs(Got.height() - Bounds.height()) <= Slack,
             qPrintable(QString("got %1,%2 %3x%4")
                            .arg(Got.x())
                            .arg(Got.y())
                            .arg(Got.width())
                            .arg(Got.height())));
  }

  void settingsAreTheLayouts() {
    const bool Design = forms::backend::ScreenPixelsPerInch() == 120;
    QCOMPARE(Window()->windowTitle(), "Tarnwick");
    QCOMPARE(Button()->text(), "Search");
    QVERIFY(!Button()->isDefault());

    const QFont FormFont = Window()->font();
    QCOMPARE(QFontInfo(FormFont).family(), "Liberation Sans");
    QCOMPARE(DevicePixelSize(Window()), Design ? 14 : 11);
    QCOMPARE(Memo()->font(), FormFont);
    QCOMPARE(Button()->font(), FormFont);

    auto* Credit = Widget<QLabel>(Form->StaticText1);
    QCOMPARE(QFontInfo(Credit->font()).family(), "Liberation Sans");
    QCOMPARE(DevicePixelSize(Credit), Design ? 17 : 13);
    QVERIFY(Credit->font().bold());
    QVERIFY(Credit->font().underline());
    QCOMPARE(Credit->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(Credit->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(Credit->alignment() & Qt::AlignHCenter);
    QVERIFY(!Credit->text().isEmpty());

    QCOMPARE(Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!Memo()->isReadOnly());
  }

  void theApplicationIsNamedAndCarriesItsIcon() {
    QCOMPARE(QCoreApplication::applicationName(), "Window_test");  // this is bin/window_test
    QCOMPARE(QGuiApplication::desktopFileName(), "org.tarnwick.Tarnwick");
    const QIcon Icon = Window()->windowIcon();
    QVERIFY(!Icon.isNull());
    QCOMPARE(Icon.pixmap(32, 32).toImage().pixelColor(16, 8), QColor(255, 255, 0));  // the top prime
  }

  void startsWithTheDescription() { QCOMPARE(Memo()->toPlainText(), Description); }

  void isCentredOnTheScreen() {
    const QRect Screen = Window()->screen()->geometry();
    QVERIFY(qAbs(Window()->geometry().center().x() - Screen.center().x()) <= 1);
    QVERIFY(qAbs(Window()->geometry().center().y() - Screen.center().y()) <= 1);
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

  void typedTextStaysAndTheReportFollowsIt() {
    Memo()->setFocus();
    QTest::keyClick(Memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Memo(), "my own note");  // left without a line break
    QTest::mouseClick(Button(), Qt::LeftButton);
    QCOMPARE(Memo()->toPlainText(), Description + "my own note\n" + Report);

    Memo()->selectAll();
    QTest::keyClick(Memo(), Qt::Key_Delete);
    QTest::mouseClick(Button(), Qt::LeftButton);
    QCOMPARE(Memo()->toPlainText(), Report);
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
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(Recorder.Opened, QList<QUrl>({QUrl(TForm1::HomePage), QUrl(TForm1::HomePage)}));
    QCOMPARE(Memo()->toPlainText(), Description);
  }

  void keepsItsSize() {
    const QSize Size = Window()->size();
    Window()->resize(Size * 2);
    QCOMPARE(Window()->size(), Size);
    Window()->showMaximized();
    QTRY_COMPARE(Window()->size(), Size);
    QTRY_VERIFY(!Window()->isMaximized());
  }

  void tabMovesBetweenButtonAndMemo() {
    QCOMPARE(QApplication::focusWidget(), Button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Memo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // no tab character
    QCOMPARE(QApplication::focusWidget(), Button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Memo());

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
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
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
