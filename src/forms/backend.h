// What each backend provides to the portable form layer; backends only.
// A backend also defines TStrings::Add (its memo) and ShellOpen (its shell).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "application.h"
#include "controls.h"
#include "form.h"
#include "layout.h"

namespace forms::backend {

// application
void Initialize();
void Run(TForm& MainForm);
void Finalize();
void ShowException(const TForm* MainForm, const std::string& Message);

// screen and fonts
int ScreenPixelsPerInch();                // device pixels
int TextHeight(const TFontLayout& Font);  // Font.Height in device pixels

// components, each created inside its parent from its scaled layout
std::unique_ptr<TNative> CreateForm(TForm& Form, const TFormLayout& Scaled);
std::unique_ptr<TNative> CreateStaticText(TStaticText& Self, TNative& Parent,
                                          const TComponentLayout& Scaled, const TFontLayout& Font);
std::unique_ptr<TNative> CreatePanel(TPanel& Self, TNative& Parent, const TComponentLayout& Scaled,
                                     const TFontLayout& Font);
std::unique_ptr<TNative> CreateButton(TButton& Self, TNative& Parent,
                                      const TComponentLayout& Scaled, const TFontLayout& Font);
std::unique_ptr<TNative> CreateMemo(TMemo& Self, TNative& Parent, const TComponentLayout& Scaled,
                                    const TFontLayout& Font);

// the screen's resolution changed: a control's new bounds and font, then the form's size
// and font from Form.Scaled()
void Rescale(TControl& Control, const TComponentLayout& Scaled, const TFontLayout& Font);
void RescaleForm(TForm& Form);

void SetTabOrder(TForm& Form);  // as Form.TabChain() lists it
void ShowForm(TForm& Form);     // placed as its layout says, focus on the chain's first

}  // namespace forms::backend
