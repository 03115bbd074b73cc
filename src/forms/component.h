// Objects, ownership and the click event.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class TObject {
 public:
  virtual ~TObject() = default;
};

// A click: Sender is the component that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// What a backend keeps for one component (its widget or window handle).
struct TNative {
  virtual ~TNative() = default;
};

// A named object that owns the components created with it as their owner.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner, std::string_view Name = {});
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return Name_; }
  TComponent* Owner() const { return Owner_; }

  // The backend's part of this component; null until it is created.
  TNative* Native() const { return Native_.get(); }
  void SetNative(std::unique_ptr<TNative> Native) { Native_ = std::move(Native); }

  // Takes Component over; it is released with this one.
  void Adopt(std::unique_ptr<TComponent> Component);

 protected:
  // Releases the owned components, the latest first.
  void DestroyComponents();

 private:
  std::string Name_;
  TComponent* Owner_;
  std::unique_ptr<TNative> Native_;
  std::vector<std::unique_ptr<TComponent>> Components_;
};

// Creates a T owned by Owner, which releases it with itself.
template <class T, class... Args>
T* MakeOwned(TComponent& Owner, Args&&... args) {
  auto Component = std::make_unique<T>(&Owner, std::forward<Args>(args)...);
  T* Raw = Component.get();
  Owner.Adopt(std::move(Component));
  return Raw;
}

}  // namespace forms
