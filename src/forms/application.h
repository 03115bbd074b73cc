// The application object: owns the forms and runs the message loop.
#pragma once

#include <exception>

#include "component.h"

namespace forms {

class TForm;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Connects to the desktop; the first call that any form needs.
  void Initialize();

  // Creates a T owned by the application into Reference; the first becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = MakeOwned<T>(*this);
    if (!MainForm_) MainForm_ = Reference;
  }

  TForm* MainForm() const { return MainForm_; }

  // Shows the main form and handles messages until it closes; then releases the forms.
  void Run();

  // Shows E's message in a message box; the program goes on.
  void HandleException(const std::exception& E);

 private:
  void Finalize();

  TForm* MainForm_ = nullptr;
  bool Initialized_ = false;
};

// Never destroyed. A toolkit may end the program with exit() from inside Run (Qt does when
// its display goes away); the forms' windows must then not be torn down by a static
// destructor, after the toolkit is gone.
extern TApplication& Application;

}  // namespace forms
