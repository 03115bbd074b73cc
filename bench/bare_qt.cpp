// The floor Qt itself sets: one empty window of Tarnwick's size at 96 dpi, closed at
// the event loop's first pass. With --label it shows one word of text, and so pays
// for Qt's font database as any window with text does.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "first_pass.h"

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.setFixedSize(553, 284);
  if (argc > 1 && std::strcmp(argv[1], "--label") == 0) new QLabel(QStringLiteral("Search"), &Window);
  Window.show();
  QTimer::singleShot(0, &Window, [&Window] {
    ReportFirstPass();
    Window.close();
  });
  return QApplication::exec();
}
