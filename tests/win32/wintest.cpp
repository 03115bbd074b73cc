// Drives and reads the Tarnwick window from outside, as the Wine end-to-end run needs.
//   wintest find              the window: hwnd, screen rect, client size, screen size, dpi
//   wintest text CLASS        the text of its first control of CLASS (Edit, Static, Button)
//   wintest rect CLASS        that control's rect on the screen: x y width height
//   wintest focus             the class of the control with the keyboard focus
//   wintest top               the memo's first visible line: the index of its first character
//   wintest blue CLASS        how many pure blue pixels that control shows on the screen
//   wintest shown CLASS       a checksum of the pixels that control shows on the screen
//   wintest resize W H        asks for an outer size of W x H, then prints the client size
//   wintest close             posts WM_CLOSE
//   wintest minimize|restore  as the caption buttons do; waits until it is so
//   wintest front             a window of its own comes in front, then closes
//   wintest version FILE      the version record of FILE: its numbers, translation and the
//                             FileVersion and ProductVersion strings of that translation
//   wintest shortcut FILE     where the shell link FILE points and which icon it shows
//   wintest texts TITLE       class and text of each shown control of the window whose title
//                             starts with TITLE
//   wintest box [SECONDS]     the message box the window (or, without one, no window) shows,
//                             waited for up to SECONDS (5): its title and its lines of text
//   wintest caption           a point on its caption: x y
//   wintest run COMMAND-LINE  starts a program with exactly that command line, as a deployment
//                             tool would (CreateProcess), waits for that process and prints
//                             its exit code (all of it: wine passes on its low 8 bits only)
//   wintest hold SECONDS      runs SECONDS without a window: copied over tarnwick.exe, a
//                             running program that holds its file and cannot be closed
//   wintest slow SECONDS      shows a window as Tarnwick's (its class and title) that takes
//                             SECONDS to close after WM_CLOSE
//   wintest hung SECONDS      shows such a window, then answers no message for SECONDS
//   wintest parent            the process ID of the Tarnwick window's process's parent
//   wintest pids NAME         the process IDs of the programs whose file is named NAME
// and, with the form layer in this process (another process's fonts and cursors
// cannot be read):
//   wintest credit            TForm1's credit line: font, alignment, each control's cursor
//   wintest throwing          runs a form whose button throws once; prints its clicks at the end
//   wintest contrast          TForm1's credit line without and with a high-contrast theme, and
//                             after the theme's link colour changes: its text colour and how
//                             many pixels of blue and of that colour it shows
//   wintest unregistered      creates TForm1 before its window classes are registered
#include <shlobj.h>
#include <windows.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "U_Tarnwick.h"
#include "throwing_form.h"
#include "win32/native.h"
#include "windows_of.h"

namespace {

int CountTarnwicks() {
  int Count = 0;
  EnumWindows(
      [](HWND Window, LPARAM Count) -> BOOL {
        char Title[64] = {};
        GetWindowTextA(Window, Title, sizeof Title);
        if (IsWindowVisible(Window) && std::strcmp(Title, "Tarnwick") == 0)
          ++*reinterpret_cast<int*>(Count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Count));
  return Count;
}

// The first of Parent's descendants of window class Class, or null.
HWND FindChild(HWND Parent, const char* Class) {
  const std::vector<HWND> Found = ChildrenOf(Parent, Class);
  return Found.empty() ? nullptr : Found.front();
}

int Version(const char* File) {
  DWORD Ignored = 0;
  const DWORD Size = GetFileVersionInfoSizeA(File, &Ignored);
  if (!Size) return 1;
  std::vector<char> Data(Size);
  if (!GetFileVersionInfoA(File, 0, Size, Data.data())) return 1;
  VS_FIXEDFILEINFO* Fixed = nullptr;
  UINT Length = 0;
  if (!VerQueryValueA(Data.data(), "\\", reinterpret_cast<void**>(&Fixed), &Length)) return 1;
  DWORD* Translation = nullptr;
  if (!VerQueryValueA(Data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&Translation), &Length)) {
    return 1;
  }
  char* Product = nullptr;
  VerQueryValueA(Data.data(), "\\StringFileInfo\\040904E4\\ProductName",
                 reinterpret_cast<void**>(&Product), &Length);
  // The strings Properties > Details shows: those of the block the translation names.
  auto String = [&](const char* Name) -> std::string {
    char Path[64];
    std::snprintf(Path, sizeof Path, "\\StringFileInfo\\%04x%04x\\%s", LOWORD(*Translation),
                  HIWORD(*Translation), Name);
    char* Value = nullptr;
    UINT Chars = 0;
    if (!VerQueryValueA(Data.data(), Path, reinterpret_cast<void**>(&Value), &Chars) || !Value)
      return "none";
    return Value;
  };
  std::printf(
      "file=%u.%u.%u.%u product=%u.%u.%u.%u prerelease=%d translation=%04x,%u block040904E4=%s"
      " FileVersion=%s ProductVersion=%s\n",
      HIWORD(Fixed->dwFileVersionMS), LOWORD(Fixed->dwFileVersionMS),
      HIWORD(Fixed->dwFileVersionLS), LOWORD(Fixed->dwFileVersionLS),
      HIWORD(Fixed->dwProductVersionMS), LOWORD(Fixed->dwProductVersionMS),
      HIWORD(Fixed->dwProductVersionLS), LOWORD(Fixed->dwProductVersionLS),
      (Fixed->dwFileFlags & VS_FF_PRERELEASE) ? 1 : 0, LOWORD(*Translation), HIWORD(*Translation),
      Product ? "yes" : "no", String("FileVersion").c_str(), String("ProductVersion").c_str());
  return 0;
}

// Minimises or restores Window as its caption buttons do, and waits until it has.
int MinimizeOrRestore(HWND Window, bool Minimize) {
  PostMessageA(Window, WM_SYSCOMMAND, Minimize ? SC_MINIMIZE : SC_RESTORE, 0);
  for (int Tries = 0; Tries < 100; ++Tries) {
    if (bool(IsIconic(Window)) == Minimize && (Minimize || GetForegroundWindow() == Window))
      return 0;
    Sleep(50);
  }
  std::fprintf(stderr, "wintest: the window is %s and %s\n",
               IsIconic(Window) ? "minimised" : "not minimised",
               GetForegroundWindow() == Window ? "in front" : "not in front");
  return 1;
}

// Pumps this thread's messages for Ms milliseconds.
void Pump(DWORD Ms) {
  const DWORD Until = GetTickCount() + Ms;
  while (GetTickCount() < Until) {
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
    Sleep(10);
  }
}

// A window of this helper comes in front, as another program's would, then closes.
int InFront() {
  HWND Other = CreateWindowExA(0, "STATIC", "Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                               10, 300, 200, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(Other);
  bool Front = false;
  for (int Tries = 0; Tries < 100 && !Front; ++Tries) {
    Pump(50);
    Front = GetForegroundWindow() == Other;
  }
  DestroyWindow(Other);
  Pump(100);
  if (!Front) std::fprintf(stderr, "wintest: the other window never came in front\n");
  return Front ? 0 : 1;
}

// The message box Window owns, once it is shown: its title, then each line of text in it.
int Box(HWND Window, int Seconds) {
  HWND Found = nullptr;
  for (int Tries = 0; Tries <= Seconds * 20 && !Found; ++Tries) {
    for (HWND Box = FindWindowExA(nullptr, nullptr, "#32770", nullptr); Box && !Found;
         Box = FindWindowExA(nullptr, Box, "#32770", nullptr)) {
      if (IsWindowVisible(Box) && GetWindow(Box, GW_OWNER) == Window) Found = Box;
    }
    if (!Found && Tries < Seconds * 20) Sleep(50);
  }
  if (!Found) {
    std::fprintf(stderr, "wintest: no message box\n");
    return 1;
  }
  char Text[512] = {};
  GetWindowTextA(Found, Text, sizeof Text);
  std::printf("title=%s\n", Text);
  EnumChildWindows(
      Found,
      [](HWND Child, LPARAM) -> BOOL {
        char Name[64] = {}, Text[512] = {};
        GetClassNameA(Child, Name, sizeof Name);
        GetWindowTextA(Child, Text, sizeof Text);
        if (lstrcmpiA(Name, "Static") == 0 && Text[0]) std::printf("text=%s\n", Text);
        return TRUE;
      },
      0);
  return 0;
}

// A point of Window's caption, where a click brings the window to the front.
int Caption(HWND Window) {
  RECT r;
  GetWindowRect(Window, &r);
  const LONG x = (r.left + r.right) / 2;
  for (LONG y = r.top; y < r.bottom; ++y) {
    if (SendMessageA(Window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCAPTION) {
      std::printf("%ld %ld\n", x, y + 2);
      return 0;
    }
  }
  return 1;
}

// The cursor a control shows, as the system asks for it when the mouse is over it.
const char* CursorOver(const forms::TComponent& Control) {
  const HWND Window = forms::win32::HandleOf(Control);
  SetCursor(nullptr);
  SendMessageA(Window, WM_SETCURSOR, WPARAM(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  const HCURSOR Shown = GetCursor();
  if (Shown == LoadCursor(nullptr, IDC_HAND)) return "hand";
  if (Shown == LoadCursor(nullptr, IDC_ARROW)) return "arrow";
  if (Shown == LoadCursor(nullptr, IDC_IBEAM)) return "ibeam";
  return Shown ? "other" : "none";
}

// TForm1's credit line, made here: its font and alignment, and each control's cursor.
int Credit() {
  forms::Application.Initialize();
  TForm1 Form(nullptr);
  const HWND Static = forms::win32::HandleOf(*Form.StaticText1);
  LOGFONTA Font{};
  if (!GetObjectA(HFONT(SendMessageA(Static, WM_GETFONT, 0, 0)), sizeof Font, &Font)) return 1;
  const DWORD Type = DWORD(GetWindowLongPtrA(Static, GWL_STYLE)) & SS_TYPEMASK;
  std::printf("weight=%ld underline=%d height=%ld face=%s align=%s\n", Font.lfWeight,
              Font.lfUnderline, Font.lfHeight, Font.lfFaceName,
              Type == SS_CENTER ? "center"
              : Type == SS_LEFT ? "left"
                                : "other");
  std::printf("cursor credit=%s button=%s memo=%s panel=%s\n", CursorOver(*Form.StaticText1),
              CursorOver(*Form.SearcBtn), CursorOver(*Form.Memo1), CursorOver(*Form.Panel1));
  return 0;
}

// A high-contrast theme as this process sees it. Wine can neither switch one on nor report it
// (SPI_SETHIGHCONTRAST fails, SPI_GETHIGHCONTRAST says off), so this process's import of
// SystemParametersInfoA is replaced by one that answers SPI_GETHIGHCONTRAST from here.
bool HighContrast = false;
decltype(&SystemParametersInfoA) SystemParameters = nullptr;

BOOL WINAPI ThemedSystemParameters(UINT Action, UINT Size, PVOID Data, UINT Flags) {
  if (Action != SPI_GETHIGHCONTRAST || !Data) return SystemParameters(Action, Size, Data, Flags);
  static_cast<HIGHCONTRASTA*>(Data)->dwFlags = HighContrast ? HCF_HIGHCONTRASTON : 0;
  return TRUE;
}

// Points this executable's import of Real, from Dll, at Replacement; false where there is none.
bool ReplaceImport(const char* Dll, void* Real, void* Replacement) {
  auto* Base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* Nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
      Base + reinterpret_cast<IMAGE_DOS_HEADER*>(Base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& Imports =
      Nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* Import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(Base + Imports.VirtualAddress);
       Import->Name; ++Import) {
    if (lstrcmpiA(reinterpret_cast<const char*>(Base + Import->Name), Dll) != 0) continue;
    for (auto* Thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(Base + Import->FirstThunk);
         Thunk->u1.Function; ++Thunk) {
      if (reinterpret_cast<void*>(Thunk->u1.Function) != Real) continue;
      DWORD Was = 0;
      VirtualProtect(&Thunk->u1.Function, sizeof Thunk->u1.Function, PAGE_READWRITE, &Was);
      Thunk->u1.Function = reinterpret_cast<ULONG_PTR>(Replacement);
      VirtualProtect(&Thunk->u1.Function, sizeof Thunk->u1.Function, Was, &Was);
      return true;
    }
  }
  return false;
}

// The credit line as it is painted now: "text=RRGGBB blue=N hotlight=N".
void PrintCredit(const char* When, const TForm1& Form) {
  const HWND Static = forms::win32::HandleOf(*Form.StaticText1);
  Pump(300);
  HDC Memory = CreateCompatibleDC(nullptr);
  SendMessageA(GetParent(Static), WM_CTLCOLORSTATIC, WPARAM(Memory), LPARAM(Static));
  const COLORREF Text = GetTextColor(Memory);
  DeleteDC(Memory);
  const COLORREF Hot = GetSysColor(COLOR_HOTLIGHT);
  RECT r;
  GetWindowRect(Static, &r);
  HDC Screen = GetDC(nullptr);
  int Blue = 0, HotLight = 0;
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      const COLORREF Pixel = GetPixel(Screen, x, y);
      Blue += Pixel == RGB(0, 0, 255);
      HotLight += Pixel == Hot;
    }
  }
  ReleaseDC(nullptr, Screen);
  std::printf("%s text=%02x%02x%02x blue=%d hotlight=%d\n", When, GetRValue(Text), GetGValue(Text),
              GetBValue(Text), Blue, HotLight);
}

// TForm1's credit line as the theme changes while it runs, as the system announces each change.
int Contrast() {
  SystemParameters = reinterpret_cast<decltype(SystemParameters)>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "SystemParametersInfoA")));
  if (!ReplaceImport("user32.dll", reinterpret_cast<void*>(SystemParameters),
                     reinterpret_cast<void*>(&ThemedSystemParameters))) {
    std::fprintf(stderr, "wintest: no import of SystemParametersInfoA to replace\n");
    return 1;
  }
  const int HotLightIndex = COLOR_HOTLIGHT;
  COLORREF HotLight = RGB(255, 255, 0);  // a high-contrast theme's, not Wine's default
  SetSysColors(1, &HotLightIndex, &HotLight);
  forms::Application.Initialize();
  TForm1 Form(nullptr);
  Form.Show();
  const HWND Window = forms::win32::HandleOf(Form);
  PrintCredit("off", Form);
  HighContrast = true;
  SendMessageA(Window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  PrintCredit("on", Form);
  HotLight = RGB(0, 255, 255);  // the theme's link colour changed
  SetSysColors(1, &HotLightIndex, &HotLight);
  PrintCredit("changed", Form);
  return 0;
}

// Says at the end how many clicks its button took.
class TCountedThrowingForm : public TThrowingForm {
 public:
  using TThrowingForm::TThrowingForm;
  ~TCountedThrowingForm() override {
    std::printf("clicks=%d\n", Clicks);
    std::fflush(stdout);
  }
};

// Runs TThrowingForm as the main form until it is closed.
int Throwing() {
  forms::Application.Initialize();
  TCountedThrowingForm* Form = nullptr;
  forms::Application.CreateForm(Form);
  forms::Application.Run();
  return 0;
}

// Prints "target=PATH icon=PATH,INDEX" for the .lnk file File, as the shell reads it.
int Shortcut(const char* File) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  IShellLinkA* Link = nullptr;
  IPersistFile* Stored = nullptr;
  wchar_t Wide[MAX_PATH] = {};
  char Target[MAX_PATH] = {}, Icon[MAX_PATH] = {};
  int IconIndex = 0;
  bool Read =
      MultiByteToWideChar(CP_ACP, 0, File, -1, Wide, MAX_PATH) &&
      SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&Link))) &&
      SUCCEEDED(Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&Stored))) &&
      SUCCEEDED(Stored->Load(Wide, STGM_READ)) &&
      SUCCEEDED(Link->GetPath(Target, MAX_PATH, nullptr, 0)) &&
      SUCCEEDED(Link->GetIconLocation(Icon, MAX_PATH, &IconIndex));
  if (Read) std::printf("target=%s icon=%s,%d\n", Target, Icon, IconIndex);
  if (Stored) Stored->Release();
  if (Link) Link->Release();
  CoUninitialize();
  return Read ? 0 : 1;
}

// Prints "CLASS: TEXT" for each visible control in the shown top-level window whose
// title starts with Title (a wizard adds to its title page by page), waiting up to 10 s.
int Texts(const char* Title) {
  struct Search {
    const char* Title;
    HWND Found;
  } S{Title, nullptr};
  for (int Tries = 0; Tries < 200 && !S.Found; ++Tries) {
    EnumWindows(
        [](HWND Window, LPARAM P) -> BOOL {
          auto* S = reinterpret_cast<Search*>(P);
          char Text[128] = {};
          GetWindowTextA(Window, Text, sizeof Text);
          if (!IsWindowVisible(Window) || std::strncmp(Text, S->Title, std::strlen(S->Title)) != 0)
            return TRUE;
          S->Found = Window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&S));
    if (!S.Found) Sleep(50);
  }
  HWND Window = S.Found;
  if (!Window) return 1;
  EnumChildWindows(
      Window,
      [](HWND Child, LPARAM) -> BOOL {
        if (!IsWindowVisible(Child)) return TRUE;
        char Name[64] = {};
        GetClassNameA(Child, Name, sizeof Name);
        const LRESULT Length = SendMessageA(Child, WM_GETTEXTLENGTH, 0, 0);
        std::string Text(std::size_t(Length) + 1, '\0');
        SendMessageA(Child, WM_GETTEXT, WPARAM(Text.size()), LPARAM(Text.data()));
        std::printf("%s: %s\n", Name, Text.c_str());
        return TRUE;
      },
      0);
  return 0;
}

// Runs CommandLine as given (no quoting added) and waits; prints and returns its exit code,
// or 255 when it cannot start.
int Run(const char* CommandLine) {
  std::string Line = CommandLine;  // CreateProcess may write to the buffer
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    std::fprintf(stderr, "wintest: cannot start %s\n", CommandLine);
    return 255;
  }
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Code = 255;
  GetExitCodeProcess(Process.hProcess, &Code);
  std::printf("%lu\n", Code);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return int(Code);
}

// A stand-in for Tarnwick's window, of its class and title: it takes CloseMs to close
// after WM_CLOSE, or, with Hung, stops answering once shown.
DWORD CloseMs = 0;

LRESULT CALLBACK StandInProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_CLOSE) {
    Sleep(CloseMs);
    DestroyWindow(Window);
    return 0;
  }
  if (Message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(Window, Message, W, L);
}

int StandIn(DWORD Ms, bool Hung) {
  WNDCLASSA Class{};
  Class.lpfnWndProc = StandInProc;
  Class.hInstance = GetModuleHandleA(nullptr);
  Class.lpszClassName = "TarnwickForm";
  RegisterClassA(&Class);
  HWND Window = CreateWindowExA(0, "TarnwickForm", "Tarnwick", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                                20, 200, 100, nullptr, nullptr, Class.hInstance, nullptr);
  if (!Window) return 1;
  Pump(100);
  std::puts("shown");
  std::fflush(stdout);
  if (Hung) {
    Sleep(Ms);
    return 0;
  }
  CloseMs = Ms;
  MSG Msg;
  while (GetMessageA(&Msg, nullptr, 0, 0) > 0) DispatchMessageA(&Msg);
  return 0;
}

// Calls Each with every process entry of the system.
template <class F>
void ForEachProcess(F Each) {
  HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 Entry{};
  Entry.dwSize = sizeof Entry;
  for (BOOL More = Process32First(Snapshot, &Entry); More; More = Process32Next(Snapshot, &Entry))
    Each(Entry);
  CloseHandle(Snapshot);
}

}  // namespace

int main(int argc, char* argv[]) {
  _setmode(_fileno(stdout), _O_BINARY);  // the memo's CR LF as they are
  if (argc < 2) return 2;
  const std::string Command = argv[1];
  if (Command == "version" && argc == 3) return Version(argv[2]);
  if (Command == "shortcut" && argc == 3) return Shortcut(argv[2]);
  if (Command == "texts" && argc == 3) return Texts(argv[2]);
  if (Command == "credit") return Credit();
  if (Command == "throwing") return Throwing();
  if (Command == "run" && argc == 3) return Run(argv[2]);
  if (Command == "hold" && argc == 3) {
    std::puts("holding");
    std::fflush(stdout);
    Sleep(DWORD(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if ((Command == "slow" || Command == "hung") && argc == 3)
    return StandIn(DWORD(std::atoi(argv[2])) * 1000, Command == "hung");
  if (Command == "pids" && argc == 3) {
    ForEachProcess([&](const PROCESSENTRY32& P) {
      if (lstrcmpiA(P.szExeFile, argv[2]) == 0) std::printf("%lu\n", P.th32ProcessID);
    });
    return 0;
  }
  if (Command == "contrast") return Contrast();
  if (Command == "unregistered") {
    TForm1 Form(nullptr);  // the form layer ends the process: its window cannot be made
    return 0;
  }
  // A box with no Tarnwick window to own it: one the program shows before it has a window.
  if (Command == "box") return Box(FindTarnwick(), argc == 3 ? std::atoi(argv[2]) : 5);

  HWND Window = FindTarnwick();
  if (!Window) {
    std::fprintf(stderr, "wintest: no Tarnwick window\n");
    return 1;
  }
  if (Command == "find") {
    RECT r, c;
    GetWindowRect(Window, &r);
    GetClientRect(Window, &c);
    HDC Screen = GetDC(nullptr);
    std::printf("count=%d x=%ld y=%ld w=%ld h=%ld cw=%ld ch=%ld sw=%d sh=%d dpi=%d\n",
                CountTarnwicks(), r.left, r.top, r.right - r.left, r.bottom - r.top, c.right,
                c.bottom, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                GetDeviceCaps(Screen, LOGPIXELSY));
    ReleaseDC(nullptr, Screen);
    return 0;
  }
  if ((Command == "text" || Command == "rect") && argc == 3) {
    HWND Child = FindChild(Window, argv[2]);
    if (!Child) return 1;
    if (Command == "rect") {
      RECT r;
      GetWindowRect(Child, &r);
      std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
      return 0;
    }
    const LRESULT Length = SendMessageA(Child, WM_GETTEXTLENGTH, 0, 0);
    std::string Text(std::size_t(Length) + 1, '\0');
    SendMessageA(Child, WM_GETTEXT, WPARAM(Text.size()), LPARAM(Text.data()));
    std::fwrite(Text.data(), 1, std::size_t(Length), stdout);
    return 0;
  }
  if ((Command == "blue" || Command == "shown") && argc == 3) {
    HWND Child = FindChild(Window, argv[2]);
    if (!Child) return 1;
    RECT r;
    GetWindowRect(Child, &r);
    HDC Screen = GetDC(nullptr);
    int Blue = 0;
    unsigned long long Sum = 14695981039346656037ULL;  // FNV-1a over the pixels, row by row
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        const COLORREF Pixel = GetPixel(Screen, x, y);
        Blue += Pixel == RGB(0, 0, 255);
        Sum = (Sum ^ Pixel) * 1099511628211ULL;
      }
    }
    ReleaseDC(nullptr, Screen);
    Command == "blue" ? std::printf("%d\n", Blue) : std::printf("%016llx\n", Sum);
    return 0;
  }
  if (Command == "top") {
    HWND Edit = FindChild(Window, "Edit");
    if (!Edit) return 1;
    const LRESULT Line = SendMessageA(Edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    std::printf("%ld\n", long(SendMessageA(Edit, EM_LINEINDEX, WPARAM(Line), 0)));
    return 0;
  }
  if (Command == "focus") {
    GUITHREADINFO Info{};
    Info.cbSize = sizeof Info;
    GetGUIThreadInfo(GetWindowThreadProcessId(Window, nullptr), &Info);
    char Name[64] = "none";
    if (Info.hwndFocus) GetClassNameA(Info.hwndFocus, Name, sizeof Name);
    std::printf("%s\n", Name);
    return 0;
  }
  if (Command == "resize" && argc == 4) {
    SetWindowPos(Window, nullptr, 0, 0, std::atoi(argv[2]), std::atoi(argv[3]),
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT c;
    GetClientRect(Window, &c);
    std::printf("cw=%ld ch=%ld\n", c.right, c.bottom);
    return 0;
  }
  if (Command == "close") return PostMessageA(Window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (Command == "minimize" || Command == "restore")
    return MinimizeOrRestore(Window, Command == "minimize");
  if (Command == "front") return InFront();
  if (Command == "parent") {
    DWORD Pid = 0, Parent = 0;
    GetWindowThreadProcessId(Window, &Pid);
    ForEachProcess([&](const PROCESSENTRY32& P) {
      if (P.th32ProcessID == Pid) Parent = P.th32ParentProcessID;
    });
    std::printf("%lu\n", Parent);
    return Parent ? 0 : 1;
  }
  if (Command == "caption") return Caption(Window);
  return 2;
}
