// One QGuiApplication for the whole test program.
#include "tests/support/gui_environment.h"
