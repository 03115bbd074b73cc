// The four kinds of component a form is built from.
#pragma once

#include <string>

#include "component.h"
#include "layout.h"

namespace forms {

// A component with a place on a form.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;
};

// A control whose OnClick the user can raise.
class TClickable : public TControl {
 public:
  using TControl::TControl;
  TNotifyEvent OnClick;
  // Runs OnClick; an exception from it goes to Application.HandleException.
  void Click();
};

class TStaticText : public TClickable {
 public:
  using TClickable::TClickable;
};

class TPanel : public TControl {
 public:
  using TControl::TControl;
};

class TButton : public TClickable {
 public:
  using TClickable::TClickable;
};

class TMemo;

// A memo's lines, as far as a program writes them: appending only.
class TStrings {
 public:
  explicit TStrings(TMemo& Memo) : Memo_(Memo) {}
  // Appends Line as the last line; every earlier line stays as it was. Each
  // line ends with a line break, as the memo's first lines do.
  void Add(const std::string& Line);

 private:
  TMemo& Memo_;
};

class TMemo : public TControl {
 public:
  using TControl::TControl;
  TStrings Lines{*this};
};

}  // namespace forms
