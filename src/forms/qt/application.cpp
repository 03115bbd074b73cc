// The application object on Qt: the QApplication, its loop and its message box.
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

#include "application.h"
#include "backend.h"
#include "form.h"
#include "icon.h"
#include "native.h"

namespace forms::backend {
namespace {

// Catches what escapes any event handler, as the application object must.
class TQtApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override {
    try {
      return QApplication::notify(Receiver, Event);
    } catch (const std::exception& E) {
      Application.HandleException(E);
    }
    return false;
  }
};

// The program takes no arguments; Qt is given none of the real ones.
int Argc = 1;
char ArgvZero[] = "tarnwick";
char* Argv[] = {ArgvZero, nullptr};

// Not a static object: a QApplication must not outlive main into static destruction.
TQtApplication* App = nullptr;

// What Qt says while it connects to the display, held back until it has connected.
struct TStartMessage {
  QtMsgType Type;
  const char* Category;  // Qt's own static names, as the context's
  QString Text;
};
QList<TStartMessage> StartMessages;

// Text for the terminal: a control character (from the value of a variable) would act on
// it or split the line, so each is written escaped (\e, \x07), as is the backslash.
QString Shown(const QString& Text) {
  QString Out;
  for (const QChar c : Text) {
    const char16_t u = c.unicode();
    if (c.category() != QChar::Other_Control && u != u'\\') {
      Out += c;
    } else {
      static constexpr std::pair<char16_t, char16_t> Named[] = {
          {u'\\', u'\\'}, {u'\n', u'n'}, {u'\t', u't'}, {u'\r', u'r'}, {u'\x1b', u'e'}};
      const auto* Name = std::find_if(std::begin(Named), std::end(Named),
                                      [u](const auto& n) { return n.first == u; });
      Out += u'\\';
      Out += Name != std::end(Named) ? QString(QChar(Name->second))
                                     : QString("x%1").arg(int(u), 2, 16, QChar(u'0'));
    }
  }
  return Out;
}

// Holds Qt's messages back; when Qt gives up, says why in a few lines of its own words and
// ends the program, where Qt would abort it with a page of advice: the platforms asked for
// that Qt does not have, with those it has, or, when the one it found could not connect, no
// display.
void StartHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type != QtFatalMsg) {
    StartMessages.append({Type, Context.category, Message});
    return;
  }
  QStringList Lines;
  bool FoundButFailed = false;
  for (const TStartMessage& m : StartMessages) {
    if (qstrcmp(m.Category, "qt.qpa.plugin") != 0) continue;
    if (m.Text.startsWith(QLatin1String("Could not find the Qt platform plugin"))) {
      Lines.append(m.Text);
    } else {
      FoundButFailed = true;
    }
  }
  const bool Unknown = !Lines.isEmpty();
  if (FoundButFailed || !Unknown) Lines.append(QStringLiteral("no display to show the window on"));
  const qsizetype Available = Message.indexOf(QLatin1String("Available platform plugins"));
  if (Unknown && Available >= 0) Lines.append(Message.mid(Available).trimmed());
  for (const QString& Line : Lines) {
    std::fprintf(stderr, "tarnwick: %s\n", qUtf8Printable(Shown(Line)));
  }
  std::fflush(stderr);
  std::_Exit(1);  // half-built Qt objects must not be torn down
}

// The user's own scale (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS), read before Qt sees it.
qreal GlobalFactor = 1;
QList<QPair<QString, qreal>> ScreenFactors;  // a screen's name, or its place as "#n"

// Reads the user's scale factors as Qt would, before they are hidden from Qt.
void TakeScaleFactors() {
  bool Ok = false;
  const qreal Global = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&Ok);
  if (Ok && Global > 0) GlobalFactor = Global;
  int Place = 0;
  for (const QString& Entry : qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").split(u';')) {
    const qsizetype Equals = Entry.indexOf(u'=');
    const qreal Factor = Entry.mid(Equals + 1).toDouble(&Ok);
    if (Ok && Factor > 0) {
      ScreenFactors.append({Equals < 0 ? "#" + QString::number(Place) : Entry.left(Equals), Factor});
    }
    ++Place;
  }
}

// Creates the QApplication drawing in device pixels: the program scales its layout to
// the screen itself, as the Windows build declares in its manifest. Qt's own scaling at
// a fractional ratio would round fonts and positions to whole logical pixels, and the
// user's scale factors would scale the drawn layout a second time: they go into the
// layout's pixels per inch instead. Programs started from here (the browser) get the
// variables as they were.
void CreateApplication() {
  const char* const Hidden[] = {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR",
                                "QT_SCREEN_SCALE_FACTORS"};
  TakeScaleFactors();
  std::optional<QByteArray> Saved[std::size(Hidden)];
  for (std::size_t i = 0; i < std::size(Hidden); ++i) {
    if (qEnvironmentVariableIsSet(Hidden[i])) Saved[i] = qgetenv(Hidden[i]);
    qunsetenv(Hidden[i]);
  }
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  const QtMessageHandler Previous = qInstallMessageHandler(StartHandler);
  App = new TQtApplication(Argc, Argv);
  qInstallMessageHandler(Previous);
  for (const TStartMessage& m : std::exchange(StartMessages, {})) {
    qt_message_output(m.Type, QMessageLogContext(nullptr, 0, nullptr, m.Category), m.Text);
  }
  for (std::size_t i = 0; i < std::size(Hidden); ++i) {
    Saved[i] ? qputenv(Hidden[i], *Saved[i]) : qunsetenv(Hidden[i]);
  }
}

}  // namespace

void Initialize() {
  // Arial by its metric twin where the real one is missing, whatever else claims the name.
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  if (!QCoreApplication::instance()) CreateApplication();

  // The title the task bar shows: the executable's name, capitalised.
  QString Name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toLower();
  if (!Name.isEmpty()) Name[0] = Name[0].toUpper();
  QCoreApplication::setApplicationName(Name);
  QGuiApplication::setDesktopFileName(QStringLiteral(TARNWICK_DESKTOP_ID));
  // From XPM rows in the program: no image plugin is loaded to read it.
  QApplication::setWindowIcon(QPixmap::fromImage(QImage(MainIcon)));
}

void Run(TForm& MainForm) {
  MainForm.Show();
  QApplication::exec();
}

void Finalize() {
  delete App;
  App = nullptr;
}

void ShowException(const TForm* MainForm, const std::string& Message) {
  QWidget* Parent = MainForm ? qt::WidgetOf(*MainForm) : nullptr;
  QMessageBox::critical(Parent, QCoreApplication::applicationName(),
                        QString::fromStdString(Message));
}

}  // namespace forms::backend

namespace forms::qt {

qreal UserScaleFactor(const QScreen* Screen) {
  qreal Factor = backend::GlobalFactor;
  if (Screen) {
    const QString Place = "#" + QString::number(QGuiApplication::screens().indexOf(Screen));
    for (const auto& [Name, ScreenFactor] : backend::ScreenFactors) {
      if (Name == Screen->name() || Name == Place) {
        Factor *= ScreenFactor;
        break;
      }
    }
  }
  return Factor;
}

}  // namespace forms::qt
