// Long use: 10,000 presses of Search with random typing between them. Nothing
// typed is lost or moved, every report lands where its press happened, and the
// memory taken grows only by what the memo then holds.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "U_Tarnwick.h"
#include "backend.h"
#include "memo_text.h"
#include "test_main.h"
#include "qt/native.h"

namespace {

// The resident set, in bytes, as the kernel counts it now.
long ResidentBytes() {
  std::ifstream Statm("/proc/self/statm");
  long Size = 0, Resident = 0;
  Statm >> Size >> Resident;
  return Resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

class SoakTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void tenThousandPressesLoseNothing() {
    auto Form = std::make_unique<TForm1>(nullptr);
    Form->Show();
    QVERIFY(QTest::qWaitForWindowActive(forms::qt::WidgetOf(*Form)));
    auto* Memo = static_cast<QPlainTextEdit*>(forms::qt::WidgetOf(*Form->Memo1));
    auto* Button = static_cast<QPushButton*>(forms::qt::WidgetOf(*Form->SearcBtn));

    QVERIFY(Memo->toPlainText() == Description);
    QString Want = Description;

    QRandomGenerator Random(20261222);  // fixed, so that a failure can be replayed
    const QString Pieces[] = {
        "word ", "x", "\n", "\t", QString::fromUtf8("prím ünïcode € "), QString(300, 'L'), "  "};
    const long Before = ResidentBytes();
    for (int Press = 0; Press < 10000; ++Press) {
      if (Random.bounded(3) == 0) {
        QString Typed;
        for (int n = int(Random.bounded(4)); n >= 0; --n) Typed += Pieces[Random.bounded(7)];
        Memo->moveCursor(QTextCursor::End);
        if (Typed.contains('\t')) {
          Memo->insertPlainText(Typed);  // pasted: Tab itself moves the focus
        } else {
          Memo->setFocus();
          for (const QChar c : Typed) {  // as keys; QTest knows keys for ASCII only
            if (c == '\n') {
              QTest::keyClick(Memo, Qt::Key_Return);
            } else if (c.unicode() < 128) {
              QTest::keyClick(Memo, char(c.unicode()));
            } else {
              QTest::sendKeyEvent(QTest::Click, Memo, Qt::Key_unknown, c, Qt::NoModifier);
            }
          }
        }
        Want += Typed;
      }
      if (!Want.isEmpty() && !Want.endsWith('\n')) Want += '\n';
      Want += Report;
      if (Press % 2) {
        QTest::mouseClick(Button, Qt::LeftButton);
      } else {
        Button->setFocus();
        QTest::keyClick(Button, Qt::Key_Space);
      }
    }
    // The memo's document takes about 6 KiB for each press's report and typing here
    // (12 KiB sanitized); a press that kept 100 KiB more would pass this six times over.
    const long Growth = ResidentBytes() - Before;
    const long Bound = 10000 * (16 << 10);
    QVERIFY2(Growth <= Bound, qPrintable(QString("the resident set grew by %1 MiB over the presses, "
                                                 "more than %2 MiB")
                                             .arg(Growth >> 20)
                                             .arg(Bound >> 20)));
    const QString Got = Memo->toPlainText();
    QVERIFY(Got.startsWith(Description));
    QCOMPARE(Got.count("Solution primes are"), 10000);
    QVERIFY2(Got == Want, "the memo differs from what was typed and pressed, in order");
  }
};

TARNWICK_TEST_MAIN(SoakTest)

#include "soak_test.moc"
