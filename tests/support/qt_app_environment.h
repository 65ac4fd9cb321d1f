// A test environment that makes one Qt application object of type App when
// the tests start (never during test discovery) and deletes it before the
// program ends. Each test program registers one.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace ktest {

template <class App>
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        // Run by hand too, not only under ctest, which sets it already.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "kestrova_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<App>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<App> app_;
};

}  // namespace ktest
