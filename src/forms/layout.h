// A form's stored layout: the component tree as data, in design units.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace forms {

enum class TComponentKind { StaticText, Panel, Button, Memo };
enum class TAlign { alNone, alBottom, alClient };
enum class TAlignment { taLeftJustify, taCenter };
enum class TCursor { crDefault, crHandPoint };
enum class TColor { clBtnFace, clWindowText, clBlue };
enum class TPosition { poDesigned, poScreenCenter };

enum class TFontStyles { None = 0, fsBold = 1, fsUnderline = 2 };
constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) {
  return TFontStyles(int(a) | int(b));
}
constexpr bool Has(TFontStyles s, TFontStyles flag) {
  return (int(s) & int(flag)) != 0;
}

// The character set a font takes by default; <windows.h> defines the same value.
#ifndef DEFAULT_CHARSET
inline constexpr int DEFAULT_CHARSET = 1;
#endif

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TBounds&, const TBounds&) = default;
};

// Height below zero is the character height in pixels, as the layout stores it.
struct TFontLayout {
  std::string_view Name{};
  int Height = 0;
  TColor Color = TColor::clWindowText;
  TFontStyles Style = TFontStyles::None;
  int Charset = DEFAULT_CHARSET;
};

struct TComponentLayout {
  std::string_view Name{};
  TComponentKind Kind{};
  std::string_view Parent{};  // the form's own name for top-level components
  TBounds Bounds{};
  TAlign Align = TAlign::alNone;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TCursor Cursor = TCursor::crDefault;
  std::optional<TFontLayout> Font{};  // none: the form's font
  int TabOrder = 0;
  std::optional<bool> TabStop{};  // in the tab chain; none: buttons and memos are, the rest not
  std::string_view Caption{};
  std::vector<std::string_view> Lines{};  // a memo's initial lines
  std::string_view OnClick{};             // a published handler's name, or empty
  // What a screen reader calls the control (empty: its caption) and says about it (or nothing).
  std::string_view AccessibleName{};
  std::string_view AccessibleDescription{};
};

struct TFormLayout {
  std::string_view Name{};
  std::string_view Caption{};
  int Left = 0, Top = 0;
  int ClientWidth = 0, ClientHeight = 0;
  bool AutoSize = false;
  bool AutoScroll = true;
  TColor Color = TColor::clBtnFace;
  TFontLayout Font{};
  TPosition Position = TPosition::poDesigned;
  int PixelsPerInch = 96;  // the screen the layout was designed on
  int TextHeight = 0;      // the form font's text height there
  std::vector<TComponentLayout> Components{};
};

}  // namespace forms
