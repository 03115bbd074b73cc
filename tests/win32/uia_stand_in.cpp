// A stand-in for UIAutomationCore.dll (Wine's has no notifications): records each notification
// raised, and answers as TARNWICK_UIA_RESULT says ("fail": E_FAIL; otherwise S_OK).
// Each record, appended to the file TARNWICK_UIA_LOG names, is one line:
//   CLASS-OF-THE-PROVIDER'S-WINDOW KIND PROCESSING ACTIVITY DISPLAY (line breaks as \n)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The provider of one window: all a caller may do with it is release it.
struct TProvider final : IUnknown {
  explicit TProvider(HWND W) : Window(W) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** Object) override {
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG Left = --References;
    if (!Left) delete this;
    return Left;
  }
  HWND Window;
  ULONG References = 1;
};

std::string Utf8(const wchar_t* Text) {
  if (!Text) return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  std::string Out(std::size_t(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, Out.data(), n, nullptr, nullptr);
  std::string Escaped;
  for (char c : Out) c == '\n' ? Escaped += "\\n" : Escaped += c;
  return Escaped;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
    UiaHostProviderFromHwnd(HWND Window, IUnknown** Provider) {
  if (!Provider) return E_INVALIDARG;
  *Provider = IsWindow(Window) ? new TProvider(Window) : nullptr;
  return *Provider ? S_OK : E_INVALIDARG;
}

extern "C" __declspec(dllexport) HRESULT WINAPI
    UiaRaiseNotificationEvent(IUnknown* Provider, int Kind, int Processing, wchar_t* Display,
                              wchar_t* Activity) {
  char Class[64] = "(none)";
  if (Provider) GetClassNameA(static_cast<TProvider*>(Provider)->Window, Class, sizeof Class);
  if (const char* Log = std::getenv("TARNWICK_UIA_LOG")) {
    if (FILE* f = std::fopen(Log, "ab")) {
      std::fprintf(f, "%s %d %d %s %s\n", Class, Kind, Processing, Utf8(Activity).c_str(),
                   Utf8(Display).c_str());
      std::fclose(f);
    }
  }
  const char* Result = std::getenv("TARNWICK_UIA_RESULT");
  return Result && std::strcmp(Result, "fail") == 0 ? E_FAIL : S_OK;
}
