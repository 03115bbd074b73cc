// The Tarnwick window's resolution from outside, as Windows changes it: Wine never sends the
// messages itself, so they are delivered here with their data in the program's memory.
//   dpi_probe layout            x y w h (the window), cw ch (its client size), then each
//                               control: class and bounds in the form's client area
//   dpi_probe pixels FILE       the client area as the screen shows it, as a PPM image
//   dpi_probe change DPI DX DY  WM_DPICHANGED to DPI, suggesting the window's place moved by
//                               DX, DY and the size WM_GETDPISCALEDSIZE answers
//   dpi_probe scaledsize DPI    what the window answers WM_GETDPISCALEDSIZE: its answer, w h
//   dpi_probe maximize          as the caption's button does, then waits a moment
// and, with the form layer in this process (another process's fonts cannot be read):
//   dpi_probe fonts [DPI]       TForm1's controls (after WM_DPICHANGED to DPI): font and bounds
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "U_Tarnwick.h"
#include "win32/native.h"
#include "windows_of.h"

namespace {

// Sends Message to Window in another process, its lParam pointing at a copy of Data
// there; Data is read back after. Another process's memory is read and written through Wine's
// server, which a loaded machine can keep busy: each is retried for up to a second, and what still
// fails is told.
template <class T>
bool SendWithData(HWND Window, UINT Message, WPARAM W, T& Data, LRESULT& Result) {
  const auto Retried = [](const char* What, auto&& Call) {
    for (int Tries = 0; Tries < 20; ++Tries, Sleep(50)) {
      if (Call()) return true;
    }
    std::fprintf(stderr, "dpi_probe: %s failed (error %lu)\n", What, GetLastError());
    return false;
  };
  DWORD Pid = 0;
  GetWindowThreadProcessId(Window, &Pid);
  HANDLE Process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, Pid);
  if (!Process) {
    std::fprintf(stderr, "dpi_probe: the window's process cannot be opened (error %lu)\n",
                 GetLastError());
    return false;
  }
  void* Remote = VirtualAllocEx(Process, nullptr, sizeof Data, MEM_COMMIT, PAGE_READWRITE);
  if (!Remote)
    std::fprintf(stderr, "dpi_probe: no memory in the window's process (error %lu)\n",
                 GetLastError());
  bool Done = Remote && Retried("writing the message's data", [&] {
                return WriteProcessMemory(Process, Remote, &Data, sizeof Data, nullptr);
              });
  if (Done) {
    Result = SendMessageA(Window, Message, W, LPARAM(Remote));
    Done = Retried("reading the message's data back",
                   [&] { return ReadProcessMemory(Process, Remote, &Data, sizeof Data, nullptr); });
  }
  if (Remote) VirtualFreeEx(Process, Remote, 0, MEM_RELEASE);
  CloseHandle(Process);
  return Done;
}

// Window's controls, depth first in creation order.
std::vector<HWND> Controls(HWND Window) {
  std::vector<HWND> Found;
  EnumChildWindows(
      Window,
      [](HWND Child, LPARAM Found) -> BOOL {
        if (IsWindowVisible(Child)) reinterpret_cast<std::vector<HWND>*>(Found)->push_back(Child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Found));
  return Found;
}

int Layout(HWND Window) {
  RECT r, c;
  GetWindowRect(Window, &r);
  GetClientRect(Window, &c);
  std::printf("x=%ld y=%ld w=%ld h=%ld cw=%ld ch=%ld\n", r.left, r.top, r.right - r.left,
              r.bottom - r.top, c.right, c.bottom);
  for (HWND Control : Controls(Window)) {
    char Name[64] = {};
    GetClassNameA(Control, Name, sizeof Name);
    RECT b;
    GetWindowRect(Control, &b);
    MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&b), 2);
    std::printf("%s %ld %ld %ld %ld\n", Name, b.left, b.top, b.right - b.left, b.bottom - b.top);
  }
  return 0;
}

int Pixels(HWND Window, const char* File) {
  RECT c;
  GetClientRect(Window, &c);
  POINT Origin{0, 0};
  ClientToScreen(Window, &Origin);
  const int w = c.right, h = c.bottom;
  HDC Screen = GetDC(nullptr);
  HDC Memory = CreateCompatibleDC(Screen);
  BITMAPINFO Info{};
  Info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* Bits = nullptr;
  HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HGDIOBJ Old = SelectObject(Memory, Bitmap);
  BitBlt(Memory, 0, 0, w, h, Screen, Origin.x, Origin.y, SRCCOPY);
  SelectObject(Memory, Old);
  FILE* Out = std::fopen(File, "wb");
  if (Out) {
    std::fprintf(Out, "P6\n%d %d\n255\n", w, h);
    const auto* p = static_cast<const unsigned char*>(Bits);
    for (int i = 0; i < w * h; ++i, p += 4) {
      const unsigned char Rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(Rgb, 1, 3, Out);
    }
    std::fclose(Out);
  }
  DeleteObject(Bitmap);
  DeleteDC(Memory);
  ReleaseDC(nullptr, Screen);
  return Out ? 0 : 1;
}

int Change(HWND Window, int Dpi, int dx, int dy) {
  SIZE Size{};
  LRESULT Answered = 0;
  if (!SendWithData(Window, WM_GETDPISCALEDSIZE, WPARAM(Dpi), Size, Answered) || !Answered) {
    std::fprintf(stderr, "dpi_probe: WM_GETDPISCALEDSIZE was not answered\n");
    return 1;
  }
  RECT r;
  GetWindowRect(Window, &r);
  RECT Suggested{r.left + dx, r.top + dy, r.left + dx + Size.cx, r.top + dy + Size.cy};
  LRESULT Ignored = 0;
  return SendWithData(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), Suggested, Ignored) ? 0 : 1;
}

int ScaledSize(HWND Window, int Dpi) {
  SIZE Size{};
  LRESULT Answered = 0;
  if (!SendWithData(Window, WM_GETDPISCALEDSIZE, WPARAM(Dpi), Size, Answered)) return 1;
  std::printf("%d %ld %ld\n", int(Answered), Size.cx, Size.cy);
  return 0;
}

int Maximize(HWND Window) {
  PostMessageA(Window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  Sleep(500);
  return 0;
}

void PrintControl(const char* What, const forms::TComponent& Control) {
  const HWND Handle = forms::win32::HandleOf(Control);
  LOGFONTA Font{};
  GetObjectA(HFONT(SendMessageA(Handle, WM_GETFONT, 0, 0)), sizeof Font, &Font);
  RECT b;
  GetWindowRect(Handle, &b);
  MapWindowPoints(nullptr, GetParent(Handle), reinterpret_cast<POINT*>(&b), 2);
  std::printf("%s height=%ld weight=%ld underline=%d face=%s bounds=%ld,%ld,%ld,%ld\n", What,
              Font.lfHeight, Font.lfWeight, Font.lfUnderline, Font.lfFaceName, b.left, b.top,
              b.right - b.left, b.bottom - b.top);
}

int Fonts(int Dpi) {
  forms::Application.Initialize();
  TForm1 Form(nullptr);
  const HWND Window = forms::win32::HandleOf(Form);
  if (Dpi) {
    RECT Suggested{0, 0, 100, 100};
    SendMessageA(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), LPARAM(&Suggested));
  }
  RECT c;
  GetClientRect(Window, &c);
  std::printf("client=%ldx%ld\n", c.right, c.bottom);
  PrintControl("credit", *Form.StaticText1);
  PrintControl("panel", *Form.Panel1);
  PrintControl("button", *Form.SearcBtn);
  PrintControl("memo", *Form.Memo1);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) return 2;
  const std::string Command = argv[1];
  if (Command == "fonts") return Fonts(argc == 3 ? std::atoi(argv[2]) : 0);
  HWND Window = FindTarnwick();
  if (!Window) {
    std::fprintf(stderr, "dpi_probe: no Tarnwick window\n");
    return 1;
  }
  if (Command == "layout") return Layout(Window);
  if (Command == "pixels" && argc == 3) return Pixels(Window, argv[2]);
  if (Command == "change" && argc == 5)
    return Change(Window, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (Command == "scaledsize" && argc == 3) return ScaledSize(Window, std::atoi(argv[2]));
  if (Command == "maximize") return Maximize(Window);
  return 2;
}
