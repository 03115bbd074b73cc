// TForm1's stored layout, designed at 120 pixels per inch.
//
// Its names and texts are kept exactly as designed, misspellings included: the
// button is SearcBtn with its handler SearcBtnClick, and the memo's puzzle reads
// "wih the mean values" and "a table of l two digit prime numbers". The layout
// binds the handlers by these names, and the tests compare the window's texts
// with tests/data/description.txt. Do not correct them.
#include "U_Tarnwick.h"

using namespace forms;
using enum TComponentKind;
using enum TAlign;
using enum TAlignment;
using enum TColor;
using enum TCursor;
using enum TFontStyles;

const TFormLayout TForm1::Layout{
    .Name = "Form1",
    .Caption = "Tarnwick",
    .Left = 384,
    .Top = 191,
    .ClientWidth = 737,
    .ClientHeight = 379,
    .AutoSize = true,
    .AutoScroll = false,
    .Color = clBtnFace,
    .Font = {.Name = "Arial", .Height = -14, .Color = clWindowText, .Charset = DEFAULT_CHARSET},
    .Position = TPosition::poScreenCenter,
    .PixelsPerInch = 120,
    .TextHeight = 16,
    .Components = {
        {.Name = "StaticText1",
         .Kind = StaticText,
         .Parent = "Form1",
         .Bounds = {0, 356, 737, 23},
         .Align = alBottom,
         .Alignment = taCenter,
         .Cursor = crHandPoint,
         .Font = TFontLayout{.Name = "Arial",
                             .Height = -17,
                             .Color = clBlue,
                             .Style = fsBold | fsUnderline,
                             .Charset = DEFAULT_CHARSET},
         // Changed from tab order 0 and no tab stop, which left the credit line's one
         // function out of reach of the keyboard: now the last of the tab chain, after
         // the panel's button and memo, so that the focus still starts on Search.
         .TabOrder = 1,
         .TabStop = true,
         .Caption = "Tarnwick, made by the Tarnwick project: tarnwick.example",
         .OnClick = "StaticText1Click"},
        {.Name = "Panel1",
         .Kind = Panel,
         .Parent = "Form1",
         .Bounds = {0, 0, 737, 356},
         .Align = alClient,
         .TabOrder = 0},  // was 1: before the credit line, see there
        {.Name = "SearcBtn",
         .Kind = Button,
         .Parent = "Panel1",
         .Bounds = {500, 51, 86, 29},
         .TabOrder = 0,
         .Caption = "Search",
         .OnClick = "SearcBtnClick",
         .AccessibleDescription =
             "Searches for the three primes and appends the report to Puzzle and results"},
        {.Name = "Memo1",
         .Kind = Memo,
         .Parent = "Panel1",
         .Bounds = {41, 54, 413, 227},
         .TabOrder = 1,
         // One initial line a row, as the memo shows them.
         // clang-format off
         .Lines = {"Find three different 2 digit primes wih the mean values of any ",
                   "two and of all three are also prime.",
                   "",
                   "The program builds a table of l two digit prime numbers and ",
                   "then checks all sets of 3 numbers from that table looking for a ",
                   "set that meets the given conditions."},
         // clang-format on
         .AccessibleName = "Puzzle and results"},
    }};
