/*
 * Passes the call unchanged to the backend, which does the announcing.
 */
#include "announce.h"

#include "backend.h"

namespace forms {

void AnnounceAdded(const TControl& Control, std::string_view Text) {
  backend::AnnounceAdded(Control, Text);
}

}  // namespace forms
