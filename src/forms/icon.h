// The program's main icon where executables carry no resources (Windows reads
// its MAINICON resource instead): XPM rows, which the program defines.
#pragma once

namespace forms {

extern const char* const* const MainIcon;

}  // namespace forms
