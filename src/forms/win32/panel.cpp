// A panel on Win32: a container window drawn with a raised one-pixel bevel.
#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms {
namespace win32 {

LRESULT CALLBACK PanelProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_PAINT) {
    PAINTSTRUCT Paint;
    HDC Dc = BeginPaint(Window, &Paint);
    RECT Client;
    GetClientRect(Window, &Client);
    DrawEdge(Dc, &Client, BDR_RAISEDINNER, BF_RECT);
    EndPaint(Window, &Paint);
    return 0;
  }
  return ContainerProc(Window, Message, W, L);
}

}  // namespace win32

namespace backend {

std::unique_ptr<TNative> CreatePanel(TPanel& Self, TNative& Parent, const TComponentLayout& Scaled,
                                     const TFontLayout& Font) {
  return win32::CreateChild(Self, Parent, win32::PanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                            Scaled, Font);
}

}  // namespace backend
}  // namespace forms
