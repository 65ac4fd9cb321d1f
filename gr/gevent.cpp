#include "gr/inc/gevent.h"

#include "gr/inc/gconfig.h"

gEventMan& gEventMan::Instance() {
    static gEventMan events;
    return events;
}

gEvent* gEventMan::GetEvent(int id) const { return id >= 0 && id < kToolCount ? table_[id] : nullptr; }

gEvent* gEventMan::GetCurrentEvent() const { return GetEvent(gConfig::Instance().GetTool()); }

gEvent* gEventMan::SetEvent(int id, gEvent* handler) {
    if (id < 0 || id >= kToolCount) return nullptr;
    gEvent* old = table_[id];
    table_[id] = handler;
    return old;
}
