// The tool handlers: `gEventMan` finds the handler of a tool id, `gEvent` is
// the handler base. Only what switching tools needs is declared so far; the
// input operations and the concrete handlers join them later.
#pragma once

#include <array>

#include "foundation/sysobj.h"

class gEvent : public sysObj {
    SYS_DECLARE_DYNAMIC(gEvent, sysObj)

    gEvent() = default;
    ~gEvent() override = default;

    // The tool becomes current / stops being current.
    virtual void Activate() {}
    virtual void Deactivate() {}
};

class gEventMan : public sysObj {
    SYS_DECLARE_DYNAMIC(gEventMan, sysObj)

    // Tool ids 0-16, shared with gConfig and the primitive type codes.
    static constexpr int kToolCount = 17;

    // Built on first use, so that its order against gConfig and the
    // application object does not depend on static initialisation.
    static gEventMan& Instance();

    gEventMan() = default;
    ~gEventMan() override = default;
    gEventMan(const gEventMan&) = delete;
    gEventMan& operator=(const gEventMan&) = delete;

    // The handler of tool `id`; null for an id without one.
    virtual gEvent* GetEvent(int id) const;
    // The handler of gConfig's current tool.
    virtual gEvent* GetCurrentEvent() const;

    // Puts `handler` (not owned; may be null) in the table for `id` and
    // returns the one it replaces. An id outside 0-16 changes nothing.
    gEvent* SetEvent(int id, gEvent* handler);

private:
    std::array<gEvent*, kToolCount> table_{};
};
