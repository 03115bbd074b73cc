// A static text on Win32: SS_NOTIFY makes it take the mouse; it clicks on release.
#include "backend.h"
#include "native.h"

namespace forms {
namespace win32 {
namespace {

WNDPROC StaticProc = nullptr;  // the STATIC class's own procedure

// The STATIC control reports a click as soon as the button goes down. Here it counts as a
// push button does: pressed on the text and released on it, so a press that moves off
// before the release does nothing.
LRESULT CALLBACK ClickOnReleaseProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(Window);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == Window) {
        ReleaseCapture();
        RECT Client;
        GetClientRect(Window, &Client);
        const POINT At{short(LOWORD(L)), short(HIWORD(L))};
        if (PtInRect(&Client, At)) {
          SendMessageA(GetParent(Window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Window), STN_CLICKED),
                       LPARAM(Window));
        }
      }
      return 0;
  }
  return CallWindowProcA(StaticProc, Window, Message, W, L);
}

}  // namespace
}  // namespace win32

namespace backend {

std::unique_ptr<TNative> CreateStaticText(TStaticText& Self, TNative& Parent,
                                          const TComponentLayout& Scaled, const TFontLayout& Font) {
  const DWORD Align = Scaled.Alignment == TAlignment::taCenter ? SS_CENTER : SS_LEFT;
  auto Native = win32::CreateChild(Self, Parent, "STATIC", Align | SS_NOTIFY, 0, Scaled, Font);
  win32::StaticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      Native->Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&win32::ClickOnReleaseProc)));
  Native->HasTextColor = true;
  Native->TextColor = win32::ColorOf(Font.Color);
  return Native;
}

}  // namespace backend
}  // namespace forms
