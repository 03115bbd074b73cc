// The floor Win32 itself sets: one empty window of Tarnwick's size, closed at the
// message loop's first pass.
#include <windows.h>

#include "first_pass.h"

static LRESULT CALLBACK Proc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(Window, Message, W, L);
}

int main() {
  WNDCLASSA Class{};
  Class.lpfnWndProc = Proc;
  Class.hInstance = GetModuleHandleA(nullptr);
  Class.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  Class.lpszClassName = "Bare";
  RegisterClassA(&Class);
  HWND Window = CreateWindowA("Bare", "Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              561, 311, nullptr, nullptr, Class.hInstance, nullptr);
  ShowWindow(Window, SW_SHOWNORMAL);
  UpdateWindow(Window);
  PostMessageA(Window, WM_CLOSE, 0, 0);
  ReportAtFirstMessage();
  MSG Msg;
  while (GetMessageA(&Msg, nullptr, 0, 0) > 0) DispatchMessageA(&Msg);
  return 0;
}
