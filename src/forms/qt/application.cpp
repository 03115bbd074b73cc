// The application object on Qt: the QApplication, its loop and its message box.
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <exception>

#include "backend.h"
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

}  // namespace

void Initialize() {
  // Arial by its metric twin where the real one is missing, whatever else claims the name.
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  if (!QCoreApplication::instance()) App = new TQtApplication(Argc, Argv);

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
