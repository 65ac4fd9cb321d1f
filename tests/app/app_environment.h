// One QApplication for the application's test program, and a small set of
// parts that record what the application asks of the frame.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ktapp.h"
#include "foundation/apphooks.h"
#include "protocol/client/pclient.h"
#include "tests/support/widget_environment.h"

namespace ktest {

// Lives outside the parts because MakeApp moves those into the application: a test keeps this log
// and reads it, or sets canDraw in it, while the application owns the parts.
struct PartsLog {
    std::vector<bool> connects;  // showDialog of each Connect
    int afterCreate = 0;
    int imports = 0;
    bool canDraw = false;
    std::vector<std::string> mails, urls;
};

class RecordingParts : public CKTAppParts {
public:
    explicit RecordingParts(PartsLog& log) : log_(log) {}
    // Until this runs, both getters below return null. The client gets a null sink, so nothing
    // receives its calls.
    bool Create(CKTApp&) override {
        client_ = std::make_unique<pClient>(nullptr);
        frame_ = std::make_unique<QMainWindow>();
        return true;
    }
    QMainWindow* GetMainFrame() const override { return frame_.get(); }
    pClient* GetClient() const override { return client_.get(); }
    void AfterCreate() override { ++log_.afterCreate; }
    void Connect(bool showDialog) override { log_.connects.push_back(showDialog); }
    bool CanDraw() const override { return log_.canDraw; }
    void OnImport() override { ++log_.imports; }
    void MailTo(const std::string& a) override { log_.mails.push_back(a); }
    void OpenUrl(const std::string& a) override { log_.urls.push_back(a); }

private:
    // A reference, so the log must outlive the parts that write to it.
    PartsLog& log_;
    std::unique_ptr<pClient> client_;
    std::unique_ptr<QMainWindow> frame_;
};

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ktappXXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // An empty or missing file inserts nothing here, and the result is an empty string.
    s << in.rdbuf();
    return s.str();
}

// Message boxes answered and recorded instead of shown.
struct MessageLog {
    std::vector<std::string> texts;
    int answer = IDOK;
};

inline void AnswerMessages(MessageLog& log) {
    auto current = GetAppHooks();
    // Starting from a copy of the installed hooks keeps the others as they were; only showMessage
    // is replaced.
    AppHooks hooks = current ? *current : AppHooks();
    // The hook holds the log by reference and stays installed after the function returns, so the
    // log must outlive the last message. The answer is read at each call, so a test can change it
    // between two messages.
    hooks.showMessage = [&log](const std::string& text, const std::string&, unsigned int) {
        log.texts.push_back(text);
        return log.answer;
    };
    InstallAppHooks(std::move(hooks));
}

// The application on a profile of its own in `dir`, its message boxes
// answered into `log`, ready for InitInstance.
inline std::unique_ptr<CKTApp> MakeApp(std::unique_ptr<CKTAppParts> parts, const TempDir& dir, MessageLog& log) {
    auto app = std::make_unique<CKTApp>(std::move(parts));
    app->SetProfilePath(dir / "kestrova.ini");
    AnswerMessages(log);
    return app;
}

}  // namespace ktest
