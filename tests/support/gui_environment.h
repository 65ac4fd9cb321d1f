// One QGuiApplication for a whole test program that includes this header
// (clipboard, fonts and screens need it): made when the tests start, never
// during test discovery, and gone before the program ends.
#pragma once

#include <QGuiApplication>

#include "tests/support/qt_app_environment.h"

namespace ktest {

using GuiEnvironment = QtAppEnvironment<QGuiApplication>;

// Registered once per program, however many files include this.
inline ::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace ktest
