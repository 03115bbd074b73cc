// The Tarnwick window run as its main block runs it, then, at the event loop's first pass:
//   tarnwick_probe           reports the time and peak memory and closes the window
//                            (what the start-up benchmark reads)
//   tarnwick_probe search    presses Search, prints the memo, closes the window (the leak check)
#include <string_view>

#include "U_Tarnwick.h"
#include "first_pass.h"

#ifdef _WIN32
#include "win32/native.h"
#else
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

#include "qt/native.h"
#endif

int main(int argc, char* argv[]) {
  forms::Application.Initialize();
  forms::Application.CreateForm(Form1);
#ifdef _WIN32
  (void)argc, (void)argv;
  ReportAtFirstMessage();
  PostMessageA(forms::win32::HandleOf(*Form1), WM_CLOSE, 0, 0);
#else
  const bool Search = argc > 1 && std::string_view(argv[1]) == "search";
  QTimer::singleShot(0, [Search] {
    if (Search) {
      Form1->SearcBtn->Click();
      const auto* Memo = static_cast<QPlainTextEdit*>(forms::qt::WidgetOf(*Form1->Memo1));
      std::fputs(Memo->toPlainText().toUtf8().constData(), stdout);
    } else {
      ReportFirstPass();
    }
    forms::qt::WidgetOf(*Form1)->close();
  });
#endif
  forms::Application.Run();
  return 0;
}
