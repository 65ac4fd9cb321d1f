/*
 * Turns a termination signal into a callback run by the Qt event loop. The handler writes one byte
 * into a socket pair, a notifier on the other end wakes the loop, and the slot there drains the
 * pair and calls the callback. A single Watch holds the pair, notifier and callback, and starting
 * a new watch tears down the old one first.
 */
#include "platform/session/sessionend.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t gWriteEnd = -1;

struct Watch {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onEnd;
    ~Watch() {
        // The notifier goes before its descriptor is closed, since Qt would otherwise go on
        // polling a dead number.
        notifier.reset();
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

std::unique_ptr<Watch>& Current() {
    static std::unique_ptr<Watch> watch;
    return watch;
}

void SetActions(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

// Only what a handler may do: one byte to the loop, then the default back.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (gWriteEnd >= 0) {
        const ssize_t n = ::write(gWriteEnd, &byte, 1);
        (void)n;
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    errno = saved;
}

}  // namespace

void WatchSessionEnd(std::function<void()> onEnd) {
    StopWatchingSessionEnd();
    auto watch = std::make_unique<Watch>();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, watch->fds) != 0) return;
    watch->onEnd = std::move(onEnd);
    watch->notifier = std::make_unique<QSocketNotifier>(watch->fds[0], QSocketNotifier::Read);
    Watch* raw = watch.get();
    QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, [raw] {
        char bytes[16];
        while (::read(raw->fds[0], bytes, sizeof bytes) > 0) {
        }
        raw->notifier->setEnabled(false);
        if (raw->onEnd) raw->onEnd();
    });
    // Published before the handlers are installed, so that a signal arriving at once finds a
    // descriptor to write to.
    gWriteEnd = watch->fds[1];
    Current() = std::move(watch);
    SetActions(OnSignal);
}

void StopWatchingSessionEnd() {
    // Handlers come off first, so no later signal writes to a descriptor closed below.
    SetActions(SIG_DFL);
    gWriteEnd = -1;
    Current().reset();
}

}  // namespace plat
