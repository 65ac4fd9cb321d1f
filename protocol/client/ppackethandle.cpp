#include "protocol/client/ppackethandle.h"

#include <chrono>

namespace {
// What a record read from the wire holds for a password that is set.
constexpr const char* kPasswordSet = "********";

void MaskPassword(std::string& password) {
    if (!password.empty()) password = kPasswordSet;
}
}  // namespace

pPingPacketHandle::pPingPacketHandle(const pPacket& request, std::string name)
    : pStringPacketHandle(request, std::move(name)), tick_(TickNow()) {}

long long pPingPacketHandle::TickNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

pNewChannelPacketHandle::pNewChannelPacketHandle(const pNewChannelPacket& request)
    : pPacketHandle(request), desc_(request) {
    MaskPassword(desc_.AccessPassword);
    MaskPassword(desc_.AdminPassword);
}
