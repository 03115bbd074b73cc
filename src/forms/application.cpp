#include "application.h"

#include "backend.h"

namespace forms {

TApplication& Application = *new TApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (Initialized_) return;
  backend::Initialize();
  Initialized_ = true;
}

void TApplication::Run() {
  Initialize();
  if (MainForm_) backend::Run(*MainForm_);
  Finalize();
}

void TApplication::HandleException(const std::exception& E) {
  backend::ShowException(MainForm_, E.what());
}

void TApplication::Finalize() {
  // The forms' windows go before the connection to the desktop they live on.
  DestroyComponents();
  MainForm_ = nullptr;
  if (Initialized_) backend::Finalize();
  Initialized_ = false;
}

}  // namespace forms
