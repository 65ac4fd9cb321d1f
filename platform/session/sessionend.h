// The end of the user's session, which the window system announced to the
// program by a message: here the signals a desktop sends at logout and a
// terminal at hang-up or interrupt (SIGTERM, SIGHUP, SIGINT).
#pragma once

#include <functional>

namespace plat {

// `onEnd` runs once, in the event loop, on the first of those signals; a
// second one ends the program at once, as it would have without this.
// A later call replaces the callback.
void WatchSessionEnd(std::function<void()> onEnd);
// The signals' own actions again.
void StopWatchingSessionEnd();

}  // namespace plat
