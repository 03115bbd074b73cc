// A change of the screen's resolution while a form is shown, on Win32: the manifest makes
// the program per-monitor aware, so Windows tells the form and scales nothing itself.
#include "backend.h"
#include "form.h"
#include "native.h"

namespace forms {
namespace win32 {
namespace {

// A function of user32 that Windows before 10 lacks, or null there.
template <class F>
F* User32(const char* Name) {
  return reinterpret_cast<F*>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), Name)));
}

}  // namespace

SIZE OuterSize(int ClientWidth, int ClientHeight, UINT Dpi) {
  RECT Frame{0, 0, ClientWidth, ClientHeight};
  static auto* const ForDpi =
      User32<decltype(AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
  if (!ForDpi || !ForDpi(&Frame, FormStyle, FALSE, FormExStyle, Dpi)) {
    AdjustWindowRectEx(&Frame, FormStyle, FALSE, FormExStyle);
  }
  return {Frame.right - Frame.left, Frame.bottom - Frame.top};
}

UINT DpiOf(HWND Window) {
  static auto* const ForWindow = User32<decltype(GetDpiForWindow)>("GetDpiForWindow");
  return ForWindow ? ForWindow(Window) : 0;
}

// Sizes Window to its fixed size; where the frame drawn differs from the one the system
// computed (Wine keeps drawing the start-up resolution's), the client area is made right.
void ApplyFixedSize(HWND Window, TWinNative& Self, const TFormLayout& Scaled) {
  const UINT Flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(Window, nullptr, 0, 0, Self.FixedWindowSize.cx, Self.FixedWindowSize.cy, Flags);
  RECT Client;
  if (IsIconic(Window) || !GetClientRect(Window, &Client)) return;
  const LONG dx = Scaled.ClientWidth - Client.right, dy = Scaled.ClientHeight - Client.bottom;
  if (dx == 0 && dy == 0) return;
  Self.FixedWindowSize.cx += dx;
  Self.FixedWindowSize.cy += dy;
  SetWindowPos(Window, nullptr, 0, 0, Self.FixedWindowSize.cx, Self.FixedWindowSize.cy, Flags);
}

bool HandleDpiMessage(HWND Window, UINT Message, WPARAM W, LPARAM L, LRESULT& Result) {
  auto* Form = reinterpret_cast<TForm*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
  if (!Form || !Form->Native()) return false;
  switch (Message) {
    case WM_GETDPISCALEDSIZE: {
      // Asked before a change: the size the layout has at the new resolution.
      const TFormLayout At = Form->ScaledAt(int(W));
      *reinterpret_cast<SIZE*>(L) = OuterSize(At.ClientWidth, At.ClientHeight, UINT(W));
      Result = TRUE;
      return true;
    }
    case WM_DPICHANGED: {
      // The message's resolution, which is the window's new one (the system's may not be).
      Form->ScaleTo(HIWORD(W));
      const RECT& Suggested = *reinterpret_cast<const RECT*>(L);
      SetWindowPos(Window, nullptr, Suggested.left, Suggested.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Result = 0;
      return true;
    }
  }
  return false;
}

}  // namespace win32

namespace backend {

void Rescale(TControl& Control, const TComponentLayout& Scaled, const TFontLayout& Font) {
  auto& Native = *static_cast<win32::TWinNative*>(Control.Native());
  const HWND Window = Native.Handle;
  // A memo keeps the line at the top of its view: the one that holds its first character.
  const bool Memo = dynamic_cast<const TMemo*>(&Control);
  const LRESULT Top =
      Memo ? SendMessageA(Window, EM_LINEINDEX,
                          WPARAM(SendMessageA(Window, EM_GETFIRSTVISIBLELINE, 0, 0)), 0)
           : 0;
  const TBounds& b = Scaled.Bounds;
  MoveWindow(Window, b.Left, b.Top, b.Width, b.Height, TRUE);
  const HFONT Old = Native.Font;
  Native.Font = win32::CreateFontOf(Font);
  SendMessageA(Window, WM_SETFONT, WPARAM(Native.Font), TRUE);
  if (Old) DeleteObject(Old);
  if (Memo) {
    const LRESULT Line = SendMessageA(Window, EM_LINEFROMCHAR, WPARAM(Top), 0);
    SendMessageA(Window, EM_LINESCROLL, 0,
                 LPARAM(Line - SendMessageA(Window, EM_GETFIRSTVISIBLELINE, 0, 0)));
  }
}

void RescaleForm(TForm& Form) {
  auto& Native = *static_cast<win32::TWinNative*>(Form.Native());
  const TFormLayout& Scaled = Form.Scaled();
  const HFONT Old = Native.Font;
  Native.Font = win32::CreateFontOf(Scaled.Font);
  SendMessageA(Native.Handle, WM_SETFONT, WPARAM(Native.Font), TRUE);
  if (Old) DeleteObject(Old);
  Native.FixedWindowSize =
      win32::OuterSize(Scaled.ClientWidth, Scaled.ClientHeight, UINT(Scaled.PixelsPerInch));
  win32::ApplyFixedSize(Native.Handle, Native, Scaled);
  // Its frame and every child anew: a grown panel would keep its former bevel line.
  RedrawWindow(Native.Handle, nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace backend
}  // namespace forms
