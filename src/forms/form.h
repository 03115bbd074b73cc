// A window built from a stored layout.
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "controls.h"
#include "layout.h"

namespace forms {

// A stored layout that does not fit the form it is loaded into.
class EFormLayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A component field of a form, filled by name when its layout is loaded.
struct TPublishedField {
  std::string_view Name;
  std::function<bool(TComponent* Component)> Bind;  // false: the component is of another kind
};

// A handler of a form, which layouts name in their events.
struct TPublishedMethod {
  std::string_view Name;
  TNotifyEvent Handler;
};

// What a form publishes to its layout.
struct TPublished {
  std::vector<TPublishedField> Fields{};
  std::vector<TPublishedMethod> Methods{};
};

// Publishes the field Ref under Name.
template <class T>
TPublishedField Field(std::string_view Name, T*& Ref) {
  return {Name, [&Ref](TComponent* Component) { return (Ref = dynamic_cast<T*>(Component)); }};
}

// Publishes Form's handler under Name.
template <class F>
TPublishedMethod Method(std::string_view Name, F* Form, void (F::*Handler)(TObject* Sender)) {
  return {Name, [Form, Handler](TObject* Sender) { (Form->*Handler)(Sender); }};
}

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* Owner);

  // Creates the window and its components from Layout, fitted to the screen,
  // and binds Published's fields and events by name. Throws EFormLayoutError
  // when a name has nothing to bind to.
  void LoadLayout(const TFormLayout& Layout, const TPublished& Published);

  // The layout as shown, in the screen's device pixels.
  const TFormLayout& Scaled() const { return Scaled_; }

  // A length of the design, in its pixels, as shown: by the rule the layout's sizes follow.
  int ScaledPixels(int DesignPixels) const;

  // The loaded layout as it would be shown on a screen of PixelsPerInch, aligned.
  TFormLayout ScaledAt(int PixelsPerInch) const;

  // The screen's resolution changed while the form is shown: every size, place and font
  // becomes what a fresh start at PixelsPerInch would give; what the controls hold stays.
  void ScaleTo(int PixelsPerInch);

  // The focusable controls in tab order.
  const std::vector<TControl*>& TabChain() const { return TabChain_; }

  // Shows the window at its place, the focus on the first control of the tab chain.
  void Show();

 private:
  TFormLayout Layout_;
  TFormLayout Scaled_;
  std::vector<TControl*> Controls_;  // one for each of the layout's components, in its order
  std::vector<TControl*> TabChain_;
};

}  // namespace forms
