// `pChannel`: the client's record of one channel the server announced.
// It holds the channel's description; the member list joins it with the
// user records.
#pragma once

#include <string>

#include "foundation/sysobj.h"
#include "protocol/packets/pchannel.h"

class pChannel : public sysObj {
    SYS_DECLARE_DYNAMIC(pChannel, sysObj)

    pChannel() = default;
    explicit pChannel(const pChannelDesc& desc) : desc_(desc) {}
    ~pChannel() override = default;
    pChannel(const pChannel&) = delete;
    pChannel& operator=(const pChannel&) = delete;

    const std::string& GetName() const { return desc_.Name.GetString(); }
    const pChannelDesc& GetDesc() const { return desc_; }
    pChannelDesc& GetDesc() { return desc_; }

private:
    pChannelDesc desc_;
};
