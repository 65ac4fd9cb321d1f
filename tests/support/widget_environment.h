// One QApplication for a whole widget test program, with a fixed font so
// text measures alike on every machine. Offscreen unless the caller chose
// a platform (the X11 tests run under xvfb-run with xcb).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>
#include <memory>

namespace ktest {

class WidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "kestrova_widget_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(font);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kWidgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

// True when the application runs on X11 (under xvfb-run).
inline bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace ktest
