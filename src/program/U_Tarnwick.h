// The main window: the puzzle's description, the Search button and the credit line.
#pragma once

#include "application.h"
#include "form.h"
#include "prime_search.h"

class TForm1 : public forms::TForm, private tarnwick::TPrimeSearch {
 public:  // published
  forms::TStaticText* StaticText1 = nullptr;
  forms::TPanel* Panel1 = nullptr;
  forms::TButton* SearcBtn = nullptr;
  forms::TMemo* Memo1 = nullptr;
  // Asks the desktop to show the project's home page.
  void StaticText1Click(forms::TObject* Sender);
  // Appends the search's report to Memo1, and has screen readers present it.
  void SearcBtnClick(forms::TObject* Sender);

 public:
  // Builds the window from its stored layout.
  explicit TForm1(forms::TComponent* Owner);

  // The stored layout and the page the credit line opens: the window's settings.
  static const forms::TFormLayout Layout;
  static const char* const HomePage;
};

extern TForm1* Form1;
