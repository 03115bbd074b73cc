/*
 * Turns a stored layout into live controls. LoadLayout keeps the design, derives a scaled and
 * aligned copy, creates the window from it, then makes the components in layout order, binding
 * each click on the way; fields and the tab chain follow once every control exists. ScaleTo later
 * refits the same controls, relying on Controls_ and the scaled components sharing one index
 * order.
 */
#include "form.h"

#include <algorithm>
#include <map>
#include <string>

#include "backend.h"
#include "scaling.h"

namespace forms {
namespace {

using TByName = std::map<std::string_view, TControl*>;

[[noreturn]] void Fail(const TFormLayout& Layout, const std::string& What) {
  throw EFormLayoutError(std::string(Layout.Name) + ": " + What);
}

// Creates a T owned by Form, and its native part inside Parent.
template <class T, auto CreateNative>
TControl* Make(TForm& Form, const TComponentLayout& c, TNative& Parent, const TFontLayout& Font) {
  // The form owns the control before its native part exists, so if CreateNative throws, the
  // control is still released with the form.
  T* Control = MakeOwned<T>(Form, c.Name);
  Control->SetNative(CreateNative(*Control, Parent, c, Font));
  return Control;
}

TControl* MakeControl(TForm& Form, const TComponentLayout& c, TNative& Parent,
                      const TFontLayout& Font) {
  switch (c.Kind) {
    case TComponentKind::StaticText:
      return Make<TStaticText, backend::CreateStaticText>(Form, c, Parent, Font);
    case TComponentKind::Panel:
      return Make<TPanel, backend::CreatePanel>(Form, c, Parent, Font);
    case TComponentKind::Button:
      return Make<TButton, backend::CreateButton>(Form, c, Parent, Font);
    case TComponentKind::Memo:
      return Make<TMemo, backend::CreateMemo>(Form, c, Parent, Font);
  }
  return nullptr;
}

// Binds c's click to the published handler it names.
void BindClick(const TFormLayout& Layout, const TComponentLayout& c, TControl& Control,
               const TPublished& Published) {
  if (c.OnClick.empty()) return;
  // Null for a panel or memo, so an OnClick on one is refused just like an unknown handler name.
  auto* Clickable = dynamic_cast<TClickable*>(&Control);
  const auto m = std::find_if(Published.Methods.begin(), Published.Methods.end(),
                              [&](const TPublishedMethod& m) { return m.Name == c.OnClick; });
  if (!Clickable || m == Published.Methods.end()) {
    Fail(Layout, std::string(c.Name) + ".OnClick names \"" + std::string(c.OnClick) +
                     "\", which the form does not publish");
  }
  Clickable->OnClick = m->Handler;
}

bool TakesFocus(const TComponentLayout& c) {
  return c.TabStop.value_or(c.Kind == TComponentKind::Button || c.Kind == TComponentKind::Memo);
}

// The focusable controls depth first through the tree, each parent's children by tab order.
void AppendTabChain(const TFormLayout& Scaled, std::string_view Parent, const TByName& ByName,
                    std::vector<TControl*>& Chain) {
  std::vector<const TComponentLayout*> Children;
  for (const TComponentLayout& c : Scaled.Components) {
    if (c.Parent == Parent) Children.push_back(&c);
  }
  // Stable, so equal tab orders keep layout order: A, B, C with orders 1, 0, 0 come out as B, C,
  // A.
  std::stable_sort(Children.begin(), Children.end(),
                   [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });
  for (const TComponentLayout* c : Children) {
    if (TakesFocus(*c)) Chain.push_back(ByName.at(c->Name));
    // Descends even when the control itself takes no focus, so a panel's buttons join the chain at
    // the panel's place.
    AppendTabChain(Scaled, c->Name, ByName, Chain);
  }
}

}  // namespace

TForm::TForm(TComponent* Owner) : TComponent(Owner) {}

int TForm::ScaledPixels(int DesignPixels) const {
  // The ratio is that of the form font's text heights, not of the resolutions: with 13 designed
  // and 16 shown, 100 becomes 123. A design height of 0 would divide by zero, so the length is
  // returned as is.
  if (Scaled_.TextHeight == Layout_.TextHeight || Layout_.TextHeight == 0) return DesignPixels;
  return MulDiv(DesignPixels, Scaled_.TextHeight, Layout_.TextHeight);
}

TFormLayout TForm::ScaledAt(int PixelsPerInch) const {
  // Starts from the design rather than from Scaled_, so rounding does not build up over repeated
  // resolution changes.
  TFormLayout Scaled = ScaleLayout(Layout_, PixelsPerInch, backend::TextHeight);
  AlignComponents(Scaled);
  return Scaled;
}

void TForm::LoadLayout(const TFormLayout& Layout, const TPublished& Published) {
  Layout_ = Layout;
  Scaled_ = ScaledAt(backend::ScreenPixelsPerInch());
  SetNative(backend::CreateForm(*this, Scaled_));
  Controls_.clear();

  TByName ByName;
  for (const TComponentLayout& c : Scaled_.Components) {
    TNative* Parent = c.Parent == Layout.Name ? Native() : nullptr;
    // ByName holds only the components made so far, so one that names itself or a later component
    // as parent finds nothing and fails below.
    if (const auto p = ByName.find(c.Parent); p != ByName.end()) Parent = p->second->Native();
    if (!Parent) {
      Fail(Layout, std::string(c.Name) + " names the parent \"" + std::string(c.Parent) +
                       "\", which comes nowhere before it");
    }
    if (ByName.count(c.Name)) Fail(Layout, "two components are named " + std::string(c.Name));
    TControl* Control = MakeControl(*this, c, *Parent, c.Font ? *c.Font : Scaled_.Font);
    ByName[c.Name] = Control;
    Controls_.push_back(Control);
    BindClick(Layout, c, *Control, Published);
  }

  for (const TPublishedField& f : Published.Fields) {
    const auto c = ByName.find(f.Name);
    if (c == ByName.end()) Fail(Layout, "no component is named " + std::string(f.Name));
    // Bind assigns the cast's result before it is tested, so a field of the wrong kind is left
    // null when this throws.
    if (!f.Bind(c->second)) Fail(Layout, std::string(f.Name) + " is of another kind");
  }

  TabChain_.clear();
  // Every component is in ByName by now, which the chain's lookups by name depend on.
  AppendTabChain(Scaled_, Layout.Name, ByName, TabChain_);
  backend::SetTabOrder(*this);
}

void TForm::ScaleTo(int PixelsPerInch) {
  if (!Native() || PixelsPerInch == Scaled_.PixelsPerInch) return;
  // Replaced before any backend call, because RescaleForm takes the form's size and font from
  // Scaled().
  Scaled_ = ScaledAt(PixelsPerInch);
  for (std::size_t i = 0; i < Controls_.size(); ++i) {
    const TComponentLayout& c = Scaled_.Components[i];
    backend::Rescale(*Controls_[i], c, c.Font ? *c.Font : Scaled_.Font);
  }
  backend::RescaleForm(*this);
}

void TForm::Show() {
  backend::ShowForm(*this);
}

}  // namespace forms
