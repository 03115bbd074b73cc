// The shell on Qt: the desktop's URL handler, which returns without waiting for the browser.
#include <QDesktopServices>
#include <QUrl>

#include "native.h"
#include "shell.h"

namespace forms {

void ShellOpen(const TForm&, std::string_view Url) {
  QDesktopServices::openUrl(QUrl(qt::Str(Url)));
}

}  // namespace forms
