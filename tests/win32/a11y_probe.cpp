// What a screen reader reads of the Tarnwick window through MSAA (oleacc), as far as Wine answers.
//   a11y_probe CLASS [INDEX]   of the INDEX-th (from 0) child window of CLASS, depth first:
//                              role=N name=... value-length=N defaultaction=... state=HEX
//   a11y_probe do CLASS INDEX  does that control's default action
//   a11y_probe hidden CLASS    how many hidden child windows of CLASS the window has
//   a11y_probe close           posts WM_CLOSE
//   a11y_probe events SECONDS  "listening", then for SECONDS a line for each alert and each
//                              change of a live region the window raises, as a screen reader
//                              hooked out of its process gets them: alert|live-region role=N
//                              name=... (line breaks as \n)
#include <windows.h>

#include <oleacc.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "windows_of.h"

namespace {

std::string Utf8(BSTR Text) {
  if (!Text) return "(none)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  std::string Out(std::size_t(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, Out.data(), n, nullptr, nullptr);
  SysFreeString(Text);
  return Out;
}

// The name of the object an event came from, its line breaks escaped, and its role.
void PrintEvent(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD) {
  IAccessible* Acc = nullptr;
  VARIANT Self;
  VariantInit(&Self);
  if (FAILED(AccessibleObjectFromEvent(Window, DWORD(Object), DWORD(Child), &Acc, &Self)) || !Acc) {
    std::printf("%s (no object)\n", Event == EVENT_SYSTEM_ALERT ? "alert" : "live-region");
    std::fflush(stdout);
    return;
  }
  VARIANT Role;
  VariantInit(&Role);
  BSTR Name = nullptr;
  const bool HasRole = SUCCEEDED(Acc->get_accRole(Self, &Role)) && Role.vt == VT_I4;
  Acc->get_accName(Self, &Name);
  std::string Text;
  for (const char c : Utf8(Name)) {
    if (c == '\n')
      Text += "\\n";
    else if (c != '\r')
      Text += c;
  }
  std::printf("%s role=%ld name=%s\n", Event == EVENT_SYSTEM_ALERT ? "alert" : "live-region",
              HasRole ? Role.lVal : -1L, Text.c_str());
  std::fflush(stdout);
  Acc->Release();
}

int Events(HWND Window, int Seconds) {
  CoInitialize(nullptr);
  DWORD Process = 0;
  GetWindowThreadProcessId(Window, &Process);
  HWINEVENTHOOK Alerts = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr,
                                         PrintEvent, Process, 0, WINEVENT_OUTOFCONTEXT);
  HWINEVENTHOOK Live = SetWinEventHook(0x8019, 0x8019,  // EVENT_OBJECT_LIVEREGIONCHANGED
                                       nullptr, PrintEvent, Process, 0, WINEVENT_OUTOFCONTEXT);
  if (!Alerts || !Live) return 1;
  std::printf("listening\n");
  std::fflush(stdout);
  const DWORD Until = GetTickCount() + DWORD(Seconds) * 1000;
  while (GetTickCount() < Until) {
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  UnhookWinEvent(Alerts);
  UnhookWinEvent(Live);
  CoUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) return 2;
  HWND Window = FindTarnwick();
  if (!Window) return 1;
  if (std::strcmp(argv[1], "close") == 0) return PostMessageA(Window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (std::strcmp(argv[1], "events") == 0 && argc > 2) return Events(Window, std::atoi(argv[2]));
  if (std::strcmp(argv[1], "hidden") == 0 && argc > 2) {
    int Hidden = 0;
    for (HWND Child : ChildrenOf(Window, argv[2])) Hidden += !IsWindowVisible(Child);
    std::printf("%d\n", Hidden);
    return 0;
  }
  const bool Do = std::strcmp(argv[1], "do") == 0 && argc > 3;
  const char* Class = argv[Do ? 2 : 1];
  const auto Found = ChildrenOf(Window, Class);
  const std::size_t Index = argc > (Do ? 3 : 2) ? std::size_t(std::atoi(argv[Do ? 3 : 2])) : 0;
  HWND Control = std::strcmp(Class, "TarnwickForm") == 0 ? Window
                 : Index < Found.size()                  ? Found[Index]
                                                         : nullptr;
  if (!Control) return 1;
  CoInitialize(nullptr);
  IAccessible* Acc = nullptr;
  const HRESULT Got = AccessibleObjectFromWindow(
      Control, DWORD(OBJID_CLIENT), __uuidof(IAccessible), reinterpret_cast<void**>(&Acc));
  if (FAILED(Got) || !Acc) {
    std::printf("no accessible object: %08lx\n", static_cast<unsigned long>(Got));
    return 1;
  }
  VARIANT Self;
  VariantInit(&Self);
  Self.vt = VT_I4;
  Self.lVal = CHILDID_SELF;
  if (Do) {
    const HRESULT Done = Acc->accDoDefaultAction(Self);
    Acc->Release();
    CoUninitialize();
    if (FAILED(Done)) std::printf("no default action: %08lx\n", static_cast<unsigned long>(Done));
    return FAILED(Done) ? 1 : 0;
  }
  VARIANT Role, State;
  VariantInit(&Role);
  VariantInit(&State);
  BSTR Name = nullptr, Value = nullptr, Action = nullptr;
  const bool HasRole = SUCCEEDED(Acc->get_accRole(Self, &Role)) && Role.vt == VT_I4;
  Acc->get_accName(Self, &Name);
  Acc->get_accValue(Self, &Value);
  Acc->get_accDefaultAction(Self, &Action);
  const bool HasState = SUCCEEDED(Acc->get_accState(Self, &State)) && State.vt == VT_I4;
  const std::string ValueText = Utf8(Value);
  std::printf("role=%ld\nname=%s\nvalue-length=%zu\ndefaultaction=%s\nstate=%lx\n",
              HasRole ? Role.lVal : -1L, Utf8(Name).c_str(), Value ? ValueText.size() : 0,
              Utf8(Action).c_str(), HasState ? static_cast<unsigned long>(State.lVal) : 0UL);
  Acc->Release();
  CoUninitialize();
  return 0;
}
