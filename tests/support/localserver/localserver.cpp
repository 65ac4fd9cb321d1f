// The loopback channel server of the tests as a small program, so that the
// client can be tried at once without a real server: 127.0.0.1, a fixed
// port, one open channel, no lifetime limit. Test support only.
//
//   kt_localserver [--port N] [--channel NAME] [--port-file PATH] [--recorder]
//
// --port 0 takes a port the system picks; --port-file receives the port
// once the server listens; --recorder adds the member that marks macros.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/client/loopserver.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long port = 3010;
    std::string channel = "lobby";
    std::string portFile;
    bool recorder = false;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--port") && hasValue) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end || port < 0 || port > 65535) {
                std::fprintf(stderr, "kt_localserver: bad port %s\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--channel") && hasValue) {
            channel = argv[++i];
        } else if (!std::strcmp(argv[i], "--port-file") && hasValue) {
            portFile = argv[++i];
        } else if (!std::strcmp(argv[i], "--recorder")) {
            recorder = true;
        } else {
            std::fprintf(stderr, "usage: kt_localserver [--port N] [--channel NAME] [--port-file PATH] [--recorder]\n");
            return 2;
        }
    }
    LoopServer server(static_cast<uint16_t>(port), 0);
    if (!server.IsListening()) {
        std::fprintf(stderr, "kt_localserver: port %ld is not free\n", port);
        return 1;
    }
    server.channels.push_back(LoopServer::OpenChannel(channel));
    server.recorder = recorder;
    if (!portFile.empty()) {
        // Written whole under another name, so a reader never sees half of it.
        std::string partial = portFile + ".part";
        FILE* f = std::fopen(partial.c_str(), "w");
        if (!f || std::fprintf(f, "%u\n", server.Port()) < 0 || std::fclose(f) != 0 ||
            std::rename(partial.c_str(), portFile.c_str()) != 0) {
            std::fprintf(stderr, "kt_localserver: cannot write %s\n", portFile.c_str());
            return 1;
        }
    }
    std::printf("kt_localserver: channel \"%s\" on 127.0.0.1:%u\n", channel.c_str(), server.Port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
