#include "component.h"

namespace forms {

TComponent::TComponent(TComponent* Owner, std::string_view Name) : Name_(Name), Owner_(Owner) {}

TComponent::~TComponent() {
  DestroyComponents();
}

void TComponent::DestroyComponents() {
  // Latest first: children go before the parents they were created after.
  while (!Components_.empty()) Components_.pop_back();
}

void TComponent::Adopt(std::unique_ptr<TComponent> Component) {
  Components_.push_back(std::move(Component));
}

}  // namespace forms
