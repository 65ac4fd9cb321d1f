// One application for the whole test program, made when the tests start
// (never during static initialisation). A GUI one, since members' pointers
// measure their labels.
#include <memory>

#include <QEvent>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

class ClientEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Temporary names (pictures on their way) count per process, so
        // test programs run side by side each get their own directory.
        char pattern[] = "/tmp/kt_client_testsXXXXXX";
        if (const char* made = ::mkdtemp(pattern)) {
            tmp_ = made;
            ::setenv("TMPDIR", tmp_.c_str(), 1);
        }
        if (QCoreApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app_.reset();
        if (!tmp_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(tmp_, ignored);
        }
    }

private:
    int argc_ = 1;
    char name_[13] = "client_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
    std::string tmp_;
};

[[maybe_unused]] testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ClientEnvironment);

}  // namespace
