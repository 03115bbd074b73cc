// The shell on Qt: the desktop's URL handler, which returns without waiting for the browser.
#include <QDesktopServices>
#include <QUrl>

#include "backend.h"
#include "native.h"

namespace forms::backend {
namespace {

QtMessageHandler Passed = nullptr;

// Drops Qt's note that no browser was found, as a failing open is silent; passes on the rest.
void QuietWithoutBrowser(QtMsgType Type, const QMessageLogContext& Context,
                         const QString& Message) {
  if (Message.startsWith(QLatin1String("Unable to detect a web browser"))) return;
  Passed(Type, Context, Message);
}

}  // namespace

void ShellOpen(const TForm&, std::string_view Url) {
  Passed = qInstallMessageHandler(QuietWithoutBrowser);
  QDesktopServices::openUrl(QUrl(qt::Str(Url)));
  qInstallMessageHandler(Passed);
}

}  // namespace forms::backend
