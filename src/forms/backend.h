// What each backend provides to the portable form layer, and all that it provides: the
// portable layer calls nothing else of a backend, and a backend defines nothing else of it.
// Backends only. The portable types are named, not included, since the portable core
// includes this header.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace forms {

struct TNative;
struct TFormLayout;
struct TComponentLayout;
struct TFontLayout;
class TForm;
class TControl;
class TStaticText;
class TPanel;
class TButton;
class TMemo;

}  // namespace forms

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

// a memo's lines: TStrings::Add
void AddLine(TMemo& Memo, const std::string& Line);

// the desktop: ShellOpen and AnnounceAdded
void ShellOpen(const TForm& Owner, std::string_view Url);
void AnnounceAdded(const TControl& Control, std::string_view Text);

}  // namespace forms::backend
