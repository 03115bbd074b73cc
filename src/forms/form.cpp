#include "form.h"

#include <algorithm>
#include <map>
#include <string>

#include "backend.h"
#include "scaling.h"

namespace forms {
namespace {

[[noreturn]] void Fail(const TFormLayout& Layout, const std::string& What) {
  throw EFormLayoutError(std::string(Layout.Name) + ": " + What);
}

std::unique_ptr<TNative> Create(TControl& Control, TComponentKind Kind, TNative& Parent,
                                const TComponentLayout& c, const TFontLayout& Font) {
  switch (Kind) {
    case TComponentKind::StaticText:
      return backend::CreateStaticText(static_cast<TStaticText&>(Control), Parent, c, Font);
    case TComponentKind::Panel:
      return backend::CreatePanel(static_cast<TPanel&>(Control), Parent, c, Font);
    case TComponentKind::Button:
      return backend::CreateButton(static_cast<TButton&>(Control), Parent, c, Font);
    case TComponentKind::Memo:
      return backend::CreateMemo(static_cast<TMemo&>(Control), Parent, c, Font);
  }
  return nullptr;
}

TControl* MakeControl(TForm& Form, const TComponentLayout& c) {
  switch (c.Kind) {
    case TComponentKind::StaticText:
      return MakeOwned<TStaticText>(Form, c.Name);
    case TComponentKind::Panel:
      return MakeOwned<TPanel>(Form, c.Name);
    case TComponentKind::Button:
      return MakeOwned<TButton>(Form, c.Name);
    case TComponentKind::Memo:
      return MakeOwned<TMemo>(Form, c.Name);
  }
  return nullptr;
}

bool TakesFocus(TComponentKind Kind) {
  return Kind == TComponentKind::Button || Kind == TComponentKind::Memo;
}

}  // namespace

TForm::TForm(TComponent* Owner) : TComponent(Owner) {}

void TForm::LoadLayout(const TFormLayout& Layout, const TPublished& Published) {
  Scaled_ = ScaleLayout(Layout, backend::ScreenPixelsPerInch(), backend::TextHeight);
  AlignComponents(Scaled_);
  SetNative(backend::CreateForm(*this, Scaled_));

  std::map<std::string_view, TControl*> ByName;
  std::map<std::string_view, const TComponentLayout*> LayoutOf;
  for (const TComponentLayout& c : Scaled_.Components) {
    TNative* Parent = nullptr;
    if (c.Parent == Layout.Name) {
      Parent = Native();
    } else if (auto p = ByName.find(c.Parent); p != ByName.end()) {
      Parent = p->second->Native();
    } else {
      Fail(Layout, std::string(c.Name) + " names the parent \"" + std::string(c.Parent) +
                       "\", which comes nowhere before it");
    }
    if (ByName.count(c.Name)) Fail(Layout, "two components are named " + std::string(c.Name));

    TControl* Control = MakeControl(*this, c);
    Control->SetNative(Create(*Control, c.Kind, *Parent, c, c.Font ? *c.Font : Scaled_.Font));
    ByName[c.Name] = Control;
    LayoutOf[c.Name] = &c;

    if (!c.OnClick.empty()) {
      auto* Clickable = dynamic_cast<TClickable*>(Control);
      const auto m = std::find_if(Published.Methods.begin(), Published.Methods.end(),
                                  [&](const TPublishedMethod& m) { return m.Name == c.OnClick; });
      if (!Clickable || m == Published.Methods.end()) {
        Fail(Layout, std::string(c.Name) + ".OnClick names \"" + std::string(c.OnClick) +
                         "\", which the form does not publish");
      }
      Clickable->OnClick = m->Handler;
    }
  }

  for (const TPublishedField& f : Published.Fields) {
    const auto c = ByName.find(f.Name);
    if (c == ByName.end()) Fail(Layout, "no component is named " + std::string(f.Name));
    if (!f.Bind(c->second)) Fail(Layout, std::string(f.Name) + " is of another kind");
  }

  // Depth first through the tree, each parent's children by their tab order.
  TabChain_.clear();
  const auto Visit = [&](auto&& Self, std::string_view Parent) -> void {
    std::vector<const TComponentLayout*> Children;
    for (const TComponentLayout& c : Scaled_.Components) {
      if (c.Parent == Parent) Children.push_back(&c);
    }
    std::stable_sort(Children.begin(), Children.end(),
                     [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });
    for (const TComponentLayout* c : Children) {
      if (TakesFocus(c->Kind)) TabChain_.push_back(ByName[c->Name]);
      Self(Self, c->Name);
    }
  };
  Visit(Visit, Layout.Name);
  backend::SetTabOrder(*this);
}

void TForm::Show() {
  backend::ShowForm(*this);
}

}  // namespace forms
