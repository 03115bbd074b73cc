// The floor Qt itself sets: one empty window of Tarnwick's size at 96 dpi, closed at
// the event loop's first pass.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.setFixedSize(553, 284);
  Window.show();
  QTimer::singleShot(0, &Window, &QWidget::close);
  return QApplication::exec();
}
