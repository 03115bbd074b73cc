// A static text on Win32: SS_NOTIFY makes it take the mouse; it clicks on release and, in the
// tab chain, on Enter or Space, with a focus rectangle round its text while it has the focus.
#include <string>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms {
namespace win32 {
namespace {

WNDPROC StaticProc = nullptr;  // the STATIC class's own procedure

void Click(HWND Window) {
  SendMessageA(GetParent(Window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Window), STN_CLICKED),
               LPARAM(Window));
}

// Where the focus rectangle goes: round the text, as the control aligns it, within the control.
RECT FocusRect(HWND Window, HDC Dc) {
  RECT Client;
  GetClientRect(Window, &Client);
  const int Length = GetWindowTextLengthA(Window);
  std::string Text(std::size_t(Length) + 1, '\0');
  GetWindowTextA(Window, Text.data(), Length + 1);
  const HGDIOBJ Old = SelectObject(Dc, HFONT(SendMessageA(Window, WM_GETFONT, 0, 0)));
  SIZE Extent{};
  GetTextExtentPoint32A(Dc, Text.c_str(), Length, &Extent);
  SelectObject(Dc, Old);
  const bool Centred = (GetWindowLongPtrA(Window, GWL_STYLE) & SS_TYPEMASK) == SS_CENTER;
  const LONG Left = Centred ? (Client.right - Extent.cx) / 2 : 0;
  RECT Frame{Left - 2, 0, Left + Extent.cx + 2, Extent.cy + 1};
  IntersectRect(&Frame, &Frame, &Client);
  return Frame;
}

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
        if (PtInRect(&Client, At)) Click(Window);
      }
      return 0;
    case WM_KEYDOWN:
      // One request per press, as per click: a key held down does not repeat it.
      if (W == VK_RETURN || W == VK_SPACE) {
        if (!(L & (1 << 30))) Click(Window);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(Window, nullptr, TRUE);
      break;
    case WM_PAINT: {
      // The control paints into this DC, then the focus rectangle goes over it.
      PAINTSTRUCT Paint;
      HDC Dc = BeginPaint(Window, &Paint);
      CallWindowProcA(StaticProc, Window, WM_PRINTCLIENT, WPARAM(Dc), PRF_CLIENT | PRF_ERASEBKGND);
      if (GetFocus() == Window) {
        const RECT Frame = FocusRect(Window, Dc);
        DrawFocusRect(Dc, &Frame);
      }
      EndPaint(Window, &Paint);
      return 0;
    }
    case WM_GETOBJECT:
      if (DWORD(L) == DWORD(OBJID_CLIENT) && IsLink(Window)) {
        if (const LRESULT Object = LinkObject(Window, W)) return Object;
      }
      break;
  }
  return CallWindowProcA(StaticProc, Window, Message, W, L);
}

}  // namespace

bool IsLink(HWND Window) {
  const auto* Text = dynamic_cast<const TStaticText*>(
      reinterpret_cast<const TComponent*>(GetWindowLongPtrA(Window, GWLP_USERDATA)));
  return Text && Text->OnClick;
}

}  // namespace win32

namespace backend {

std::unique_ptr<TNative> CreateStaticText(TStaticText& Self, TNative& Parent,
                                          const TComponentLayout& Scaled, const TFontLayout& Font) {
  const DWORD Align = Scaled.Alignment == TAlignment::taCenter ? SS_CENTER : SS_LEFT;
  const DWORD TabStop = Scaled.TabStop.value_or(false) ? WS_TABSTOP : 0;
  auto Native =
      win32::CreateChild(Self, Parent, "STATIC", Align | SS_NOTIFY | TabStop, 0, Scaled, Font);
  win32::StaticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      Native->Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&win32::ClickOnReleaseProc)));
  Native->HasTextColor = true;
  Native->TextColor = win32::ColorOf(Font.Color);
  return Native;
}

}  // namespace backend
}  // namespace forms
