// The root class `sysObj` of the graphics library's `g` classes and of the
// protocol client's `p` classes. The packet classes have their own root.
//
// It carries run-time class information: a class name and the base class,
// no dynamic creation, no serialisation schema. That information is a small
// constant record per class; a class declares its own with
// SYS_DECLARE_DYNAMIC and so gets a run-time class name equal to its class
// name ("gColor", ...).
// Serialisation is never used by the program and is not provided; a plain
// dynamic_cast serves where a caller only needs a kind test.
#pragma once

struct sysRuntimeClass {
    const char* className;             // "sysObj", "gColor", ...
    const sysRuntimeClass* baseClass;  // null for the root

    // True when this class is `base` or derives from it.
    constexpr bool IsDerivedFrom(const sysRuntimeClass* base) const {
        for (const sysRuntimeClass* c = this; c; c = c->baseClass)
            if (c == base) return true;
        return false;
    }
};

class sysObj {
public:
    static constexpr sysRuntimeClass classsysObj{"sysObj", nullptr};

    sysObj() = default;
    sysObj(const sysObj&) = default;
    sysObj& operator=(const sysObj&) = default;
    virtual ~sysObj() = default;

    // The run-time class getter: the most derived class that declared one.
    virtual const sysRuntimeClass* GetRuntimeClass() const { return &classsysObj; }

    const char* GetRuntimeClassName() const { return GetRuntimeClass()->className; }
    bool IsKindOf(const sysRuntimeClass* cls) const { return cls && GetRuntimeClass()->IsDerivedFrom(cls); }
};

// Inside the class body of `cls`, which derives from `base` (itself sysObj
// or a class that used this macro):
//     class gColor : public sysObj { SYS_DECLARE_DYNAMIC(gColor, sysObj) ... };
// The macro ends in a `public:` section.
#define SYS_DECLARE_DYNAMIC(cls, base)                                                        \
public:                                                                                       \
    static constexpr sysRuntimeClass class##cls{#cls, &base::class##base};                   \
    const sysRuntimeClass* GetRuntimeClass() const override { return &cls::class##cls; }

// The run-time class record of a class, for IsKindOf.
#define SYS_RUNTIME_CLASS(cls) (&cls::class##cls)
