/*
 * Each Record function owns a static recorder and flag; Attach adds the recorder to its channel
 * once, then clears it on every call, dropping lines the test hasn't read yet.
 */
#include "tests/support/log_recorder.h"

namespace {
LogRecorder& Attach(LogChannel* channel, LogRecorder& recorder, bool& attached) {
    if (!attached) {
        channel->AddSink(&recorder);
        attached = true;
    }
    recorder.Clear();
    return recorder;
}
}  // namespace

LogRecorder& RecordDbg() {
    static LogRecorder recorder;
    static bool attached = false;
    return Attach(Dbg, recorder, attached);
}

LogRecorder& RecordErr() {
    static LogRecorder recorder;
    static bool attached = false;
    return Attach(Err, recorder, attached);
}
