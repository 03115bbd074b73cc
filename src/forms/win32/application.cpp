// The application object on Win32: window classes, the message loop, the message box.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application.h"
#include "backend.h"
#include "form.h"
#include "native.h"

namespace forms {
namespace win32 {

LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM);

namespace {

// The form a window belongs to, found through its top-level window.
TForm* FormOf(HWND Window) {
  HWND Top = GetAncestor(Window, GA_ROOT);
  return Top ? reinterpret_cast<TForm*>(GetWindowLongPtrA(Top, GWLP_USERDATA)) : nullptr;
}

// What a dialog manager would do with a key: Tab walks the tab chain, Enter
// presses a focused button. True when the key was used up.
bool HandleKey(const MSG& Msg) {
  if (Msg.wParam != VK_TAB && Msg.wParam != VK_RETURN) return false;
  TForm* Form = FormOf(Msg.hwnd);
  if (!Form) return false;
  const auto& Chain = Form->TabChain();
  const auto Focused = std::find_if(Chain.begin(), Chain.end(),
                                    [&](TControl* c) { return HandleOf(*c) == Msg.hwnd; });
  if (Focused == Chain.end()) return false;

  if (Msg.wParam == VK_RETURN) {
    if (!dynamic_cast<TButton*>(*Focused)) return false;  // a memo takes Enter as a new line
    SendMessageA(Msg.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  const bool Back = GetKeyState(VK_SHIFT) < 0;
  const std::ptrdiff_t n = std::ptrdiff_t(Chain.size());
  const std::ptrdiff_t i = ((Focused - Chain.begin()) + (Back ? n - 1 : 1)) % n;
  SetFocus(HandleOf(*Chain[std::size_t(i)]));
  return true;
}

// The title the task bar and message boxes show: the executable's name, capitalised.
std::string ApplicationTitle() {
  char Path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Name = Path;
  Name = Name.substr(Name.find_last_of("\\/") + 1);
  Name = Name.substr(0, Name.find_last_of('.'));
  if (!Name.empty()) {
    CharUpperBuffA(Name.data(), 1);
    CharLowerBuffA(Name.data() + 1, DWORD(Name.size() - 1));
  }
  return Name;
}

}  // namespace

HWND Created(HWND Window, std::string_view What) {
  if (Window) return Window;
  const DWORD Error = GetLastError();
  char Reason[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Error, 0,
                 Reason, sizeof Reason, nullptr);
  std::string Message = "cannot create the window " + std::string(What) + ": ";
  Message += Reason[0] ? Reason : "error " + std::to_string(Error);
  Message.erase(Message.find_last_not_of(" \r\n.") + 1);  // the system's text ends in ".\r\n"
  const std::string Title = ApplicationTitle();
  std::string Program = Title;
  if (!Program.empty()) CharLowerBuffA(Program.data(), DWORD(Program.size()));
  std::fprintf(stderr, "%s: %s\n", Program.c_str(), Message.c_str());
  std::fflush(stderr);
  MessageBoxA(nullptr, Message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
  std::_Exit(1);  // half-made windows must not be torn down
}

void Registered(ATOM Class, std::string_view What) {
  if (!Class) Created(nullptr, "class " + std::string(What));
}

}  // namespace win32

namespace backend {

void Initialize() {
  HINSTANCE Instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA Class{};
  Class.cbSize = sizeof Class;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  Class.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);

  Class.lpfnWndProc = win32::FormProc;
  Class.lpszClassName = win32::FormClass;
  Class.hIcon = LoadIconA(Instance, "MAINICON");
  win32::Registered(RegisterClassExA(&Class), win32::FormClass);

  Class.lpfnWndProc = win32::PanelProc;
  Class.lpszClassName = win32::PanelClass;
  Class.hIcon = nullptr;
  win32::Registered(RegisterClassExA(&Class), win32::PanelClass);
}

void Run(TForm& MainForm) {
  MainForm.Show();
  MSG Msg;
  while (GetMessageA(&Msg, nullptr, 0, 0) > 0) {
    if (Msg.message == WM_KEYDOWN && win32::HandleKey(Msg)) continue;
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
  }
}

void Finalize() {
  HINSTANCE Instance = GetModuleHandleA(nullptr);
  UnregisterClassA(win32::FormClass, Instance);
  UnregisterClassA(win32::PanelClass, Instance);
}

void ShowException(const TForm* MainForm, const std::string& Message) {
  MessageBoxA(MainForm ? win32::HandleOf(*MainForm) : nullptr, Message.c_str(),
              win32::ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace backend
}  // namespace forms
