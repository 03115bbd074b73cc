// What screen readers are told where the plain Win32 controls say too little: names for controls
// without a caption, the credit line as a link, and text added away from the focus, as a UI
// Automation notification where the system has them and as an MSAA alert where it does not.
//
// The libraries for it (oleacc, oleaut32, UIAutomationCore) are loaded when first needed, from
// the system folder only: a program that no screen reader reads never loads them, and the
// program starts where one of them, or a function of it, is missing.
#include <oleacc.h>

#include <string>

#include "backend.h"
#include "controls.h"
#include "native.h"

namespace forms {
namespace win32 {
namespace {

// Name's function in Library, or null. Function types are converted through void (*)(), which
// matches every one.
template <class F>
F Find(HMODULE Library, const char* Name) {
  return Library ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(Library, Name)))
                 : nullptr;
}

HMODULE LoadSystemLibrary(const char* Name) {
  return LoadLibraryExA(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// BSTRs: what the callers of an IAccessible or of UI Automation free, or take.
struct TOleStrings {
  HMODULE Library = LoadSystemLibrary("oleaut32.dll");
  BSTR(WINAPI* Alloc)(const OLECHAR*) = Find<decltype(Alloc)>(Library, "SysAllocString");
  void(WINAPI* Free)(BSTR) = Find<decltype(Free)>(Library, "SysFreeString");
};
const TOleStrings& Strings() {
  static const TOleStrings Loaded;
  return Loaded;
}

std::wstring Wide(std::string_view Text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
  std::wstring Out(std::size_t(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), Out.data(), n);
  return Out;
}

// oleacc: the standard object of a window, and its hand-over to the screen reader's process.
struct TOleAcc {
  HMODULE Com = LoadSystemLibrary("ole32.dll");
  HMODULE Library = LoadSystemLibrary("oleacc.dll");
  decltype(&CreateStdAccessibleObject) CreateStd =
      Find<decltype(CreateStd)>(Library, "CreateStdAccessibleObject");
  decltype(&LresultFromObject) Lresult = Find<decltype(Lresult)>(Library, "LresultFromObject");
  bool Ready = false;

  TOleAcc() {
    // Handing an object over marshals it, which needs COM on this, the window's, thread.
    auto* Initialize = Find<HRESULT(WINAPI*)(void*, DWORD)>(Com, "CoInitializeEx");
    const HRESULT Com = Initialize ? Initialize(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
    Ready =
        CreateStd && Lresult && Strings().Alloc && (SUCCEEDED(Com) || Com == RPC_E_CHANGED_MODE);
  }
};
const TOleAcc& OleAcc() {
  static const TOleAcc Loaded;
  return Loaded;
}

bool IsSelf(const VARIANT& Child) {
  return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF;
}

// The standard object of a static text in another role: a link, with a link's state and a
// default action that clicks it, or an alert. Everything else is the standard object's.
class TStaticAccessible final : public IAccessible {
 public:
  TStaticAccessible(IAccessible* Standard, HWND Window, long Role)
      : Standard_(Standard), Window_(Window), Role_(Role) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override {
    if (!Object) return E_POINTER;
    if (Id == __uuidof(IUnknown) || Id == __uuidof(IDispatch) || Id == __uuidof(IAccessible)) {
      *Object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // The window behind it (IOleWindow) and the children's enumeration are the standard's.
    return Standard_->QueryInterface(Id, Object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++References_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG Left = --References_;
    if (Left == 0) delete this;
    return Left;
  }

  // IDispatch: screen readers call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
    if (!Count) return E_POINTER;
    *Count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible: what a link says of itself
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
    if (!IsSelf(Child)) return Standard_->get_accRole(Child, Role);
    if (!Role) return E_POINTER;
    Role->vt = VT_I4;
    Role->lVal = Role_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
    const HRESULT Got = Standard_->get_accState(Child, State);
    if (!IsSelf(Child) || !IsLink() || FAILED(Got) || State->vt != VT_I4) return Got;
    State->lVal |= STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE;
    if (GetFocus() == Window_) State->lVal |= STATE_SYSTEM_FOCUSED;
    return Got;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override {
    if (!IsSelf(Child) || !IsLink()) return Standard_->get_accDefaultAction(Child, Action);
    if (!Action) return E_POINTER;
    *Action = Strings().Alloc(L"Jump");
    return *Action ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
    if (!IsSelf(Child) || !IsLink()) return Standard_->accDoDefaultAction(Child);
    // Posted, as a mouse click arrives: the reader's call returns before the handler runs.
    PostMessageA(GetParent(Window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Window_), STN_CLICKED),
                 LPARAM(Window_));
    return S_OK;
  }

  // IAccessible: the standard object's
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override {
    return Standard_->get_accParent(Parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override {
    return Standard_->get_accChildCount(Count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override {
    return Standard_->get_accChild(Child, Object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override {
    return Standard_->get_accName(Child, Name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
    return Standard_->get_accValue(Child, Value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override {
    return Standard_->get_accDescription(Child, Description);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override {
    return Standard_->get_accHelp(Child, Help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic) override {
    return Standard_->get_accHelpTopic(File, Child, Topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override {
    return Standard_->get_accKeyboardShortcut(Child, Shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Child) override {
    return Standard_->get_accFocus(Child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Children) override {
    return Standard_->get_accSelection(Children);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override {
    return Standard_->accSelect(Flags, Child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height,
                                        VARIANT Child) override {
    return Standard_->accLocation(Left, Top, Width, Height, Child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override {
    return Standard_->accNavigate(Direction, Start, End);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long Left, long Top, VARIANT* Child) override {
    return Standard_->accHitTest(Left, Top, Child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override {
    return Standard_->put_accName(Child, Name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override {
    return Standard_->put_accValue(Child, Value);
  }

 private:
  ~TStaticAccessible() { Standard_->Release(); }
  bool IsLink() const { return Role_ == ROLE_SYSTEM_LINK; }

  IAccessible* Standard_;
  HWND Window_;
  long Role_;
  ULONG References_ = 1;
};

// What WM_GETOBJECT answers for the static text Window in Role.
LRESULT StaticObject(HWND Window, WPARAM W, long Role) {
  const TOleAcc& Acc = OleAcc();
  if (!Acc.Ready) return 0;
  IAccessible* Standard = nullptr;
  if (FAILED(Acc.CreateStd(Window, OBJID_CLIENT, __uuidof(IAccessible),
                           reinterpret_cast<void**>(&Standard))) ||
      !Standard) {
    return 0;
  }
  auto* Object = new TStaticAccessible(Standard, Window, Role);
  const LRESULT Result = Acc.Lresult(__uuidof(IAccessible), W, Object);
  Object->Release();  // the hand-over holds its own reference
  return Result > 0 ? Result : 0;
}

}  // namespace

void CreateNameLabel(TNative& Parent, std::string_view Name) {
  if (Name.empty()) return;
  // MSAA names a control without a caption of its own (an edit box) after the static text just
  // before it in z-order, which is creation order; a hidden one names it without being seen.
  const std::string Text(Name);
  Created(CreateWindowExA(0, "STATIC", Text.c_str(), WS_CHILD | SS_LEFT, 0, 0, 0, 0,
                          static_cast<TWinNative&>(Parent).Handle, nullptr,
                          GetModuleHandleA(nullptr), nullptr),
          "the label naming " + Text);
}

LRESULT LinkObject(HWND Window, WPARAM W) {
  return StaticObject(Window, W, ROLE_SYSTEM_LINK);
}

}  // namespace win32

namespace {

// UI Automation's notification, which Windows screen readers present wherever the focus is
// (Windows 10 1709 and later). The notion is one of text added; its numbers are the API's.
// Only the newest of a burst is read: a held key would otherwise queue a report per repeat.
constexpr int NotificationKind_ItemAdded = 0;
constexpr int NotificationProcessing_ImportantMostRecent = 1;

struct TUia {
  HMODULE Library = win32::LoadSystemLibrary("uiautomationcore.dll");
  HRESULT(WINAPI* HostProvider)
  (HWND, IUnknown**) = win32::Find<decltype(HostProvider)>(Library, "UiaHostProviderFromHwnd");
  HRESULT(WINAPI* Raise)
  (IUnknown*, int, int, BSTR, BSTR) = win32::Find<decltype(Raise)>(Library,
                                                                   "UiaRaiseNotificationEvent");
};

// True once the text was raised as a notification.
bool Notified(HWND Control, std::string_view Text) {
  static const TUia Uia;
  const win32::TOleStrings& Strings = win32::Strings();
  if (!Uia.HostProvider || !Uia.Raise || !Strings.Alloc || !Strings.Free) return false;
  IUnknown* Provider = nullptr;  // the control's IRawElementProviderSimple
  if (FAILED(Uia.HostProvider(Control, &Provider)) || !Provider) return false;
  const BSTR Display = Strings.Alloc(win32::Wide(Text).c_str());
  const BSTR Activity = Strings.Alloc(L"TextAdded");
  const bool Raised =
      Display && Activity &&
      SUCCEEDED(Uia.Raise(Provider, NotificationKind_ItemAdded,
                          NotificationProcessing_ImportantMostRecent, Display, Activity));
  Strings.Free(Display);
  Strings.Free(Activity);
  Provider->Release();
  return Raised;
}

// The alert of a form: a static text of no size, which screen readers of every Windows
// version read out when told of an alert (EVENT_SYSTEM_ALERT), whatever has the focus.
constexpr int AlertId = 0x7A1E;
WNDPROC AlertStaticProc = nullptr;

LRESULT CALLBACK AlertProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_GETOBJECT && DWORD(L) == DWORD(OBJID_CLIENT)) {
    if (const LRESULT Object = win32::StaticObject(Window, W, ROLE_SYSTEM_ALERT)) return Object;
  }
  return CallWindowProcA(AlertStaticProc, Window, Message, W, L);
}

HWND AlertOf(HWND Form) {
  if (HWND Alert = GetDlgItem(Form, AlertId)) return Alert;
  HWND Alert = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                               0, 0, Form, reinterpret_cast<HMENU>(INT_PTR(AlertId)),
                               GetModuleHandleA(nullptr), nullptr);
  if (!Alert) return nullptr;  // unannounced, as on a system without either
  AlertStaticProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(Alert, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AlertProc)));
  return Alert;
}

}  // namespace

void backend::AnnounceAdded(const TControl& Control, std::string_view Text) {
  const HWND Window = win32::HandleOf(Control);
  if (Notified(Window, Text)) return;
  HWND Alert = AlertOf(GetAncestor(Window, GA_ROOT));
  if (!Alert) return;
  std::wstring Wide = win32::Wide(Text);
  SetWindowTextW(Alert, Wide.c_str());
  NotifyWinEvent(EVENT_SYSTEM_ALERT, Alert, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace forms
