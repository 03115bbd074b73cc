// A form on Win32: a top-level window whose size nothing changes, centred when shown.
#include <algorithm>

#include "application.h"
#include "backend.h"
#include "form.h"
#include "native.h"

namespace forms {
namespace win32 {

namespace {

constexpr UINT WM_RESYNC = WM_APP + 1;

// Remembers which of Window's controls has the focus, as a dialog does when it is deactivated.
void SaveFocus(HWND Window, TWinNative& Self) {
  const HWND Focus = GetFocus();
  if (Focus && IsChild(Window, Focus)) Self.LastFocus = Focus;
}

// Gives the focus back to the control that had it, or to the first of the tab chain.
void RestoreFocus(HWND Window, TWinNative& Self) {
  if (IsIconic(Window)) return;  // a minimised window keeps it until it is restored
  HWND Focus = Self.LastFocus;
  if (!Focus || !IsWindow(Focus) || !IsChild(Window, Focus) || !IsWindowEnabled(Focus)) {
    const auto* Form = reinterpret_cast<const TForm*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
    Focus = Form && !Form->TabChain().empty() ? HandleOf(*Form->TabChain().front()) : nullptr;
  }
  if (Focus) SetFocus(Focus);
}

}  // namespace

LRESULT CALLBACK FormProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  TWinNative* Self = NativeOf(Window);
  if (LRESULT Result; HandleDpiMessage(Window, Message, W, L, Result)) return Result;
  switch (Message) {
    // Without these the focus would stay on the form itself after a minimise and restore,
    // or once another window has been in front: keys would reach no control.
    case WM_ACTIVATE:
      if (!Self) break;
      if (LOWORD(W) == WA_INACTIVE) {
        SaveFocus(Window, *Self);
      } else {
        RestoreFocus(Window, *Self);
      }
      return 0;
    case WM_SETFOCUS:
      if (!Self) break;
      RestoreFocus(Window, *Self);
      return 0;
    case WM_SIZE:
      // A minimised window stays active, and is restored with the focus on itself.
      if (Self && W == SIZE_MINIMIZED) SaveFocus(Window, *Self);
      // Auto-size: maximised, the window keeps its size and place, and is restored at once
      // so that a window manager told of the maximise (as Wine tells it) gives it up too
      // rather than fill the screen with a window that draws only the layout's part of it.
      if (Self && W == SIZE_MAXIMIZED) PostMessageA(Window, WM_SYSCOMMAND, SC_RESTORE, 0);
      break;
    case WM_GETMINMAXINFO:
      if (Self) {
        // Auto-size: the frame can be dragged, but the size stays the children's extent.
        auto* Info = reinterpret_cast<MINMAXINFO*>(L);
        Info->ptMinTrackSize = Info->ptMaxTrackSize = Info->ptMaxSize =
            POINT{Self->FixedWindowSize.cx, Self->FixedWindowSize.cy};
        if (RECT Now; !IsZoomed(Window) && GetWindowRect(Window, &Now)) {
          Info->ptMaxPosition = POINT{Now.left, Now.top};  // maximised where it is
        }
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGING:
      if (auto* Pos = reinterpret_cast<WINDOWPOS*>(L); Self && !(Pos->flags & SWP_NOSIZE)) {
        // A size other than its own was asked for; under a window manager (Wine's managed
        // mode) the screen may show it already: the window is made to show its own again.
        if (Pos->cx != Self->FixedWindowSize.cx || Pos->cy != Self->FixedWindowSize.cy) {
          PostMessageA(Window, WM_RESYNC, 0, 0);
        }
        Pos->cx = Self->FixedWindowSize.cx;
        Pos->cy = Self->FixedWindowSize.cy;
      }
      break;
    case WM_RESYNC:
      SetWindowPos(Window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // A theme switched while running: every control repaints in its colours (a high-contrast
      // theme's link colour among them), which they take from the system as they paint.
      if (Message == WM_SYSCOLORCHANGE || W == SPI_SETHIGHCONTRAST) {
        RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      }
      break;
    case WM_CLOSE: {
      // Closing the main form ends the loop; the application releases the window after it.
      auto* Form = reinterpret_cast<TForm*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
      ShowWindow(Window, SW_HIDE);
      if (Form == Application.MainForm()) PostQuitMessage(0);
      return 0;
    }
  }
  return ContainerProc(Window, Message, W, L);
}

}  // namespace win32

namespace backend {

std::unique_ptr<TNative> CreateForm(TForm& Form, const TFormLayout& Scaled) {
  auto Native = std::make_unique<win32::TWinNative>();
  Native->FixedWindowSize =
      win32::OuterSize(Scaled.ClientWidth, Scaled.ClientHeight, UINT(Scaled.PixelsPerInch));
  const std::string Caption(Scaled.Caption);
  Native->Handle = win32::Created(
      CreateWindowExA(win32::FormExStyle, win32::FormClass, Caption.c_str(), win32::FormStyle,
                      Scaled.Left, Scaled.Top, Native->FixedWindowSize.cx,
                      Native->FixedWindowSize.cy, nullptr, nullptr, GetModuleHandleA(nullptr),
                      nullptr),
      Scaled.Name);
  SetWindowLongPtrA(Native->Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Form));
  Native->Font = win32::CreateFontOf(Scaled.Font);
  SendMessageA(Native->Handle, WM_SETFONT, WPARAM(Native->Font), FALSE);
  return Native;
}

void SetTabOrder(TForm&) {
  // The message loop walks Form.TabChain() itself on Tab.
}

void ShowForm(TForm& Form) {
  HWND Window = win32::HandleOf(Form);
  // Per-monitor aware, the window may be on a screen of another resolution than the system's.
  if (const UINT Dpi = win32::DpiOf(Window)) Form.ScaleTo(int(Dpi));
  const SIZE Size = static_cast<win32::TWinNative*>(Form.Native())->FixedWindowSize;
  if (Form.Scaled().Position == TPosition::poScreenCenter) {
    // Centred on the screen; where it does not fit, its top left on the work area, so that
    // its title bar can be reached.
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof Monitor;
    RECT Work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoA(MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &Monitor)) {
      Work = Monitor.rcWork;
    }
    const LONG x = (GetSystemMetrics(SM_CXSCREEN) - Size.cx) / 2;
    const LONG y = (GetSystemMetrics(SM_CYSCREEN) - Size.cy) / 2;
    SetWindowPos(Window, nullptr, std::max(x, Work.left), std::max(y, Work.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(Window, SW_SHOWNORMAL);
  UpdateWindow(Window);
  if (!Form.TabChain().empty()) SetFocus(win32::HandleOf(*Form.TabChain().front()));
}

}  // namespace backend
}  // namespace forms
