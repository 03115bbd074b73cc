// The main icon for the Qt build; the Windows build takes MAINICON.ico through tarnwick.rc.
#include "MAINICON.xpm"
#include "icon.h"

const char* const* const forms::MainIcon = MAINICON_xpm;
