// Saves the X screen, or one window of it, as a PNG: screenshot FILE.png [WINDOW-ID]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char* argv[]) {
  QGuiApplication App(argc, argv);
  if (argc < 2 || argc > 3) return 2;
  const WId Window = argc == 3 ? WId(QByteArray(argv[2]).toULongLong(nullptr, 0)) : 0;
  const QPixmap Shot = QGuiApplication::primaryScreen()->grabWindow(Window);
  return Shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
