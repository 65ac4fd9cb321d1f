// One QGuiApplication for the whole test program, made when the tests start
// (never during static initialisation) on the offscreen platform.
#include <cstdlib>
#include <memory>

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (QGuiApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    // Gone before exit: Qt cannot take its application down from the exit
    // handlers. The singletons' fonts outlive it, which Qt allows.
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[9] = "gr_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
