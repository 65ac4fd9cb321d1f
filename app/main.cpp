#include <QApplication>

#include <cstdio>
#include <string>

#include "app/ktapp.h"
#include "app/mainfrmparts.h"
#include "platform/browser/webbrowser.h"
#include "platform/session/sessionend.h"

int main(int argc, char** argv) {
    const std::string browserNotice = plat::PrepareWebBrowser();
    if (!browserNotice.empty()) std::fprintf(stderr, "kestrova: %s\n", browserNotice.c_str());
    QApplication qtApp(argc, argv);
    // The command line as one text, the arguments joined by blanks.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    CKTApp app(CreateMainFrameAppParts());
    if (!app.InitInstance(commandLine)) return 1;
    // A logout or a closed terminal would lose what this session changed.
    plat::WatchSessionEnd([&app] { app.EndSession(); });
    const int code = QApplication::exec();
    plat::StopWatchingSessionEnd();
    return code;
}
