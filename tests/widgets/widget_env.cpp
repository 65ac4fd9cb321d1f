// One QApplication for the whole test program.
#include "tests/support/widget_environment.h"
