// The root class and its run-time class information.
#include "foundation/sysobj.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

class gShape : public sysObj {
    SYS_DECLARE_DYNAMIC(gShape, sysObj)
};

// The chain gRound, gShape, sysObj is two levels deep, so IsKindOf has to climb more than one
// baseClass link to reach the root.
class gRound : public gShape {
    SYS_DECLARE_DYNAMIC(gRound, gShape)
public:
    // Static, so the count can still be read after the counted object is gone.
    static int destroyed;
    ~gRound() override { ++destroyed; }
};
int gRound::destroyed = 0;

// A sibling of gShape: it shares the root with gRound but is not on its base chain, so IsKindOf
// must answer false for it.
class pOther : public sysObj {
    SYS_DECLARE_DYNAMIC(pOther, sysObj)
};

TEST(SysObj, RootClass) {
    sysObj o;
    EXPECT_STREQ(o.GetRuntimeClassName(), "sysObj");
    EXPECT_EQ(o.GetRuntimeClass(), SYS_RUNTIME_CLASS(sysObj));
    EXPECT_EQ(o.GetRuntimeClass()->baseClass, nullptr);
    EXPECT_TRUE(o.IsKindOf(SYS_RUNTIME_CLASS(sysObj)));
    EXPECT_FALSE(o.IsKindOf(SYS_RUNTIME_CLASS(gShape)));
    EXPECT_FALSE(o.IsKindOf(nullptr));
    // No data of its own.
    EXPECT_EQ(sizeof(sysObj), sizeof(void*));
}

TEST(SysObj, DerivedClassesNameThemselves) {
    std::unique_ptr<sysObj> p = std::make_unique<gRound>();
    EXPECT_STREQ(p->GetRuntimeClassName(), "gRound");
    EXPECT_STREQ(p->GetRuntimeClass()->baseClass->className, "gShape");
    EXPECT_TRUE(p->IsKindOf(SYS_RUNTIME_CLASS(gRound)));
    EXPECT_TRUE(p->IsKindOf(SYS_RUNTIME_CLASS(gShape)));
    EXPECT_TRUE(p->IsKindOf(SYS_RUNTIME_CLASS(sysObj)));
    EXPECT_FALSE(p->IsKindOf(SYS_RUNTIME_CLASS(pOther)));
    EXPECT_NE(dynamic_cast<gShape*>(p.get()), nullptr);
    EXPECT_TRUE(gRound::classgRound.IsDerivedFrom(&sysObj::classsysObj));
}

TEST(SysObj, VirtualDestructor) {
    // DerivedClassesNameThemselves destroys a gRound too, so the count has to start from zero
    // here.
    gRound::destroyed = 0;
    { std::unique_ptr<sysObj> p = std::make_unique<gRound>(); }
    // The object was deleted through a sysObj pointer, which reaches ~gRound only because the root
    // destructor is virtual.
    EXPECT_EQ(gRound::destroyed, 1);
}

}  // namespace
