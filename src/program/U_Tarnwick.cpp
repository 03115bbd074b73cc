/*
 * Ties the names in the stored layout to the window's members and handlers, then answers two
 * clicks. One opens the home page; the other runs the search, whose lines go to the memo one by
 * one and, joined, to the screen reader.
 */
#include "U_Tarnwick.h"

#include "announce.h"
#include "shell.h"
#include "tarnwick/config.h"

TForm1* Form1 = nullptr;

const char* const TForm1::HomePage = TARNWICK_HOMEPAGE;

TForm1::TForm1(forms::TComponent* Owner) : TForm(Owner) {
  using forms::Field, forms::Method;
  LoadLayout(Layout, {.Fields = {Field("StaticText1", StaticText1), Field("Panel1", Panel1),
                                 Field("SearcBtn", SearcBtn), Field("Memo1", Memo1)},
                      .Methods = {Method("StaticText1Click", this, &TForm1::StaticText1Click),
                                  Method("SearcBtnClick", this, &TForm1::SearcBtnClick)}});
}

void TForm1::StaticText1Click(forms::TObject*) {
  forms::ShellOpen(*this, HomePage);
}

void TForm1::SearcBtnClick(forms::TObject*) {
  std::string Report;
  SearchTriples([&](const std::string& Line) {
    Memo1->Lines.Add(Line);
    // The newline goes before every line but the first, so "a" then "b" gives "a\nb".
    Report += (Report.empty() ? "" : "\n") + Line;
  });
  // The focus stays on the button: without this a screen reader would say nothing of it.
  forms::AnnounceAdded(*Memo1, Report);
}
