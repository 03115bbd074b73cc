// What forms and panels do for their children: pass clicks on, colour text, set cursors.
#include "controls.h"
#include "native.h"

namespace forms::win32 {

HWND HandleOf(const TComponent& Component) {
  const auto* Native = static_cast<const TWinNative*>(Component.Native());
  return Native ? Native->Handle : nullptr;
}

// The user data is set only after CreateWindowExA has returned, so messages that arrive during
// creation find zero there and get null; callers must check for it.
TWinNative* NativeOf(HWND Window) {
  auto* Component = reinterpret_cast<TComponent*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
  return Component ? static_cast<TWinNative*>(Component->Native()) : nullptr;
}

std::unique_ptr<TWinNative> CreateChild(TComponent& Self, TNative& Parent, const char* Class,
                                        DWORD Style, DWORD ExStyle, const TComponentLayout& Scaled,
                                        const TFontLayout& Font) {
  // Must come before the control's own window: the label names whichever control is created next
  // in Parent.
  CreateNameLabel(Parent, Scaled.AccessibleName);
  auto Native = std::make_unique<TWinNative>();
  const std::string Caption(Scaled.Caption);
  const TBounds& b = Scaled.Bounds;
  Native->Handle = Created(
      CreateWindowExA(ExStyle, Class, Caption.c_str(), WS_CHILD | WS_VISIBLE | Style, b.Left, b.Top,
                      b.Width, b.Height, static_cast<TWinNative&>(Parent).Handle, nullptr,
                      GetModuleHandleA(nullptr), nullptr),
      Scaled.Name);
  // From here on the parent's ContainerProc can get from this window back to Self, for clicks,
  // colours and the cursor.
  SetWindowLongPtrA(Native->Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Self));
  Native->Font = CreateFontOf(Font);
  // WM_SETFONT does not hand the font over: Native still owns it, and its destructor deletes it
  // after destroying the window.
  SendMessageA(Native->Handle, WM_SETFONT, WPARAM(Native->Font), FALSE);
  Native->HandCursor = Scaled.Cursor == TCursor::crHandPoint;
  return Native;
}

LRESULT CALLBACK ContainerProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      // BN_CLICKED and STN_CLICKED are both 0.
      if (HIWORD(W) == 0 && L) {
        // L is the control's window, and zero for a menu or accelerator. A window without a
        // component gives null, which the dynamic_cast passes on as null, so the message goes to
        // DefWindowProcA.
        auto* Child = reinterpret_cast<TComponent*>(GetWindowLongPtrA(HWND(L), GWLP_USERDATA));
        if (auto* Clickable = dynamic_cast<TClickable*>(Child)) {
          // Enter on a focused button ends here too, since HandleKey sends it BM_CLICK.
          Clickable->Click();
          return 0;
        }
      }
      break;
    case WM_CTLCOLORSTATIC:
      if (const TWinNative* Child = NativeOf(HWND(L)); Child && Child->HasTextColor) {
        // A high-contrast theme's colour for links is chosen to read on its background; a
        // fixed blue may not (2.4:1 on black).
        HIGHCONTRASTA Contrast{sizeof Contrast, 0, nullptr};
        const bool High =
            SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof Contrast, &Contrast, 0) &&
            (Contrast.dwFlags & HCF_HIGHCONTRASTON);
        SetTextColor(HDC(W),
                     High && IsLink(HWND(L)) ? GetSysColor(COLOR_HOTLIGHT) : Child->TextColor);
        SetBkColor(HDC(W), GetSysColor(COLOR_BTNFACE));
        // The brush fills behind the text and matches the SetBkColor above, so no differing box
        // shows around the letters. It belongs to the system and must not be deleted.
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    case WM_SETCURSOR:
      // Children ask their parent first, so the hand cursor is set here.
      if (const TWinNative* Child = NativeOf(HWND(W));
          Child && Child->HandCursor && LOWORD(L) == HTCLIENT) {
        // Returning TRUE ends the processing; otherwise the child would go on to set its class's
        // cursor.
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
  }
  return DefWindowProcA(Window, Message, W, L);
}

}  // namespace forms::win32
