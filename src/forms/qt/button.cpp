// A push button on Qt.
#include <QPushButton>

#include "backend.h"
#include "native.h"

namespace forms::backend {

std::unique_ptr<TNative> CreateButton(TButton& Self, TNative& Parent,
                                      const TComponentLayout& Scaled, const TFontLayout& Font) {
  auto* Button = new QPushButton(static_cast<qt::TQtNative&>(Parent).Widget);
  qt::Place(Button, Scaled, Font);
  Button->setText(QString::fromUtf8(Scaled.Caption.data(), qsizetype(Scaled.Caption.size())));
  // Outside a dialog this is what makes Enter, like Space, press the focused button.
  Button->setAutoDefault(true);
  QObject::connect(Button, &QPushButton::clicked, Button, [&Self] { Self.Click(); });
  return std::make_unique<qt::TQtNative>(Button);
}

}  // namespace forms::backend
