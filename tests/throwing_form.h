// A form whose button throws on its first click, to show what the application does
// with a handler's exception. Titled as the program's window, so that the Windows
// helper finds it as it finds Tarnwick.
#pragma once

#include <stdexcept>

#include "form.h"

class TThrowingForm : public forms::TForm {
 public:
  forms::TButton* Button1 = nullptr;
  int Clicks = 0;
  explicit TThrowingForm(forms::TComponent* Owner) : TForm(Owner) {
    LoadLayout({.Name = "Form9",
                .Caption = "Tarnwick",
                .ClientWidth = 100,
                .ClientHeight = 50,
                .Font = {.Name = "Arial", .Height = -14},
                .PixelsPerInch = 120,
                .TextHeight = 16,
                .Components = {{.Name = "Button1",
                                .Kind = forms::TComponentKind::Button,
                                .Parent = "Form9",
                                .Bounds = {0, 0, 80, 30},
                                .OnClick = "Button1Click"}}},
               {.Fields = {forms::Field("Button1", Button1)},
                .Methods = {forms::Method("Button1Click", this, &TThrowingForm::Button1Click)}});
  }
  void Button1Click(forms::TObject*) {
    if (++Clicks == 1) throw std::runtime_error("the first click fails");
  }
};
