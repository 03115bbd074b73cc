// The Win32 side of a component: its window handle and what it draws with.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "component.h"
#include "layout.h"

namespace forms::win32 {

struct TWinNative final : TNative {
  ~TWinNative() override {
    if (Handle && IsWindow(Handle)) DestroyWindow(Handle);
    if (Font) DeleteObject(Font);
  }
  HWND Handle = nullptr;
  HFONT Font = nullptr;
  bool HasTextColor = false;  // a static text's, which its container draws it with
  COLORREF TextColor = 0;
  bool HandCursor = false;
  SIZE FixedWindowSize{};    // a form's outer size, which nothing may change
  HWND LastFocus = nullptr;  // a form's control that had the focus when it was deactivated
};

// The window of Component; null before it is created.
HWND HandleOf(const TComponent& Component);
TWinNative* NativeOf(HWND Window);

// The window procedure shared by forms and panels: clicks, colours and cursors of their children.
LRESULT CALLBACK ContainerProc(HWND Window, UINT Message, WPARAM W, LPARAM L);

// Window classes registered by Initialize.
inline constexpr const char* FormClass = "TarnwickForm";
inline constexpr const char* PanelClass = "TarnwickPanel";

// A form's window styles.
inline constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
inline constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

// A form's outer size for its client size at Dpi, as the system computes its frame.
SIZE OuterSize(int ClientWidth, int ClientHeight, UINT Dpi);

// The resolution Window is shown at; 0 where the system cannot say (before Windows 10).
UINT DpiOf(HWND Window);

// Sizes a form's Window to Self's fixed size, its client area to the layout's.
void ApplyFixedSize(HWND Window, TWinNative& Self, const TFormLayout& Scaled);

// A form's messages about a change of its resolution; true when handled, with Result.
bool HandleDpiMessage(HWND Window, UINT Message, WPARAM W, LPARAM L, LRESULT& Result);

// A font of the layout; its height is in device pixels already.
HFONT CreateFontOf(const TFontLayout& Font);

// A colour of the layout, the system ones as the desktop sets them.
COLORREF ColorOf(TColor Color);

// Window (or Registered, a window class) when it was created; otherwise says, in a message
// box and on standard error, that What could not be created and why, and ends the program
// with exit code 1: without its windows it cannot go on.
HWND Created(HWND Window, std::string_view What);
void Registered(ATOM Class, std::string_view What);

// A hidden label inside Parent, which screen readers take as the name of the next control
// created there; nothing when Name is empty. The label goes with Parent's window.
void CreateNameLabel(TNative& Parent, std::string_view Name);

// True for a static text whose click does something: screen readers and themes show it as a link.
bool IsLink(HWND Window);

// What WM_GETOBJECT answers for a static text that is a link (W is the message's): the standard
// object with a link's role, state and default action; 0 where that cannot be made.
LRESULT LinkObject(HWND Window, WPARAM W);

// Creates a child window for Self inside Parent, placed and styled from its layout.
std::unique_ptr<TWinNative> CreateChild(TComponent& Self, TNative& Parent, const char* Class,
                                        DWORD Style, DWORD ExStyle, const TComponentLayout& Scaled,
                                        const TFontLayout& Font);

}  // namespace forms::win32
