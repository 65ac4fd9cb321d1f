// One QGuiApplication for a whole test program that includes this header
// (clipboard, fonts and screens need it): made when the tests start, never
// during test discovery, and gone before the program ends.
#pragma once

#include "tests/support/qt_app_environment.h"

// A program that also links the widgets needs the widget application, which
// is a GUI application too; whichever environment starts first makes it.
#ifdef QT_WIDGETS_LIB
#include "tests/support/widget_environment.h"
#else
#include <QGuiApplication>
#endif

namespace ktest {

#ifdef QT_WIDGETS_LIB
using GuiEnvironment = WidgetEnvironment;
#else
using GuiEnvironment = QtAppEnvironment<QGuiApplication>;
#endif

// Registered once per program, however many files include this.
inline ::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace ktest
