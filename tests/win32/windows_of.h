// The Tarnwick window and its controls as another process finds them, for the Wine runs' helpers.
#pragma once

#include <windows.h>

#include <vector>

// The shown Tarnwick window, waited for up to 10 s; null when none appears.
inline HWND FindTarnwick() {
  for (int Tries = 0; Tries < 200; ++Tries) {
    HWND Window = FindWindowA("TarnwickForm", "Tarnwick");
    if (Window && IsWindowVisible(Window)) return Window;
    Sleep(50);
  }
  return nullptr;
}

// Parent's descendants of window class Class (any case), depth first in creation order.
inline std::vector<HWND> ChildrenOf(HWND Parent, const char* Class) {
  struct Search {
    const char* Class;
    std::vector<HWND> Found;
  } S{Class, {}};
  EnumChildWindows(
      Parent,
      [](HWND Child, LPARAM P) -> BOOL {
        auto* S = reinterpret_cast<Search*>(P);
        char Name[64] = {};
        GetClassNameA(Child, Name, sizeof Name);
        if (lstrcmpiA(Name, S->Class) == 0) S->Found.push_back(Child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&S));
  return S.Found;
}
