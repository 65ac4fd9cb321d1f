// A concrete control class on a parent that takes the type byte: the type
// is fixed once here, for construction and for every copy, and Clone()
// comes for free.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "protocol/packets/pcontrol.h"

// `Parent` provides a protected (type, arguments...) constructor and a
// protected (source, type) copy constructor; `Self` is the final class.
template <class Self, class Parent, uint8_t kType>
class pControlKind : public Parent {
public:
    std::unique_ptr<pPacket> Clone() const override { return ClonePacket(static_cast<const Self&>(*this)); }

protected:
    // Never a copy: a packet of this kind goes to the copy constructor below.
    template <class... Args>
        requires(!(sizeof...(Args) == 1 && (std::is_base_of_v<pControlKind, std::remove_cvref_t<Args>> && ...)))
    explicit pControlKind(Args&&... args) : Parent(kType, std::forward<Args>(args)...) {}
    pControlKind(const pControlKind& other) : Parent(other, kType) {}
};
