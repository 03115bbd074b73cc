// A memo on Win32: a multi-line edit box, word-wrapped, without scroll bars.
#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms {
namespace backend {

std::unique_ptr<TNative> CreateMemo(TMemo& Self, TNative& Parent, const TComponentLayout& Scaled,
                                    const TFontLayout& Font) {
  // No ES_AUTOHSCROLL: long lines wrap. ES_AUTOVSCROLL lets text grow past the last visible line.
  auto Native = win32::CreateChild(Self, Parent, "EDIT",
                                   ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_TABSTOP,
                                   WS_EX_CLIENTEDGE, Scaled, Font);
  SendMessageA(Native->Handle, EM_SETLIMITTEXT, 0, 0);  // the largest the control allows
  std::string Text;
  for (std::string_view Line : Scaled.Lines) (Text += Line) += "\r\n";
  SetWindowTextA(Native->Handle, Text.c_str());
  return Native;
}

void AddLine(TMemo& Memo, const std::string& Line) {
  HWND Edit = win32::HandleOf(Memo);
  // A last line the user left without a break gets one, so Line starts a line of its own.
  const WPARAM LastLine = WPARAM(SendMessageA(Edit, EM_GETLINECOUNT, 0, 0) - 1);
  const LRESULT LastStart = SendMessageA(Edit, EM_LINEINDEX, LastLine, 0);
  const bool Open = SendMessageA(Edit, EM_LINELENGTH, WPARAM(LastStart), 0) > 0;
  const std::string Text = (Open ? "\r\n" : "") + Line + "\r\n";
  const int End = GetWindowTextLengthA(Edit);
  SendMessageA(Edit, EM_SETSEL, WPARAM(End), LPARAM(End));
  SendMessageA(Edit, EM_REPLACESEL, FALSE, LPARAM(Text.c_str()));
}

}  // namespace backend
}  // namespace forms
