// Asks an X window to close, as a window manager's close box does: xclose WINDOW-ID
#include <X11/Xlib.h>

#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return 1;
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = Window(std::strtoul(argv[1], nullptr, 0));
  E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(D, E.xclient.window, False, NoEventMask, &E);
  XCloseDisplay(D);
  return 0;
}
