// Switching tools through gConfig::SetTool, with stub handlers in the table.
#include "gr/inc/gevent.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gr/inc/gconfig.h"

namespace {

// Records each call with the tool that was current when it came.
class StubHandler : public gEvent {
public:
    StubHandler(std::string name, std::vector<std::string>& calls, const gConfig& config)
        : name_(std::move(name)), calls_(calls), config_(config) {}
    void Activate() override { Record("Activate"); }
    void Deactivate() override { Record("Deactivate"); }

private:
    void Record(const char* what) {
        calls_.push_back(name_ + "." + what + "@" + std::to_string(config_.GetTool()));
    }
    std::string name_;
    std::vector<std::string>& calls_;
    const gConfig& config_;
};

using Calls = std::vector<std::string>;

// Installs stubs like the real table: one shape handler for several ids,
// and some ids without a handler. The process table is put back afterwards.
class ToolSwitch : public testing::Test {
protected:
    void SetUp() override {
        for (int id = 0; id < gEventMan::kToolCount; ++id) saved_[id] = events().SetEvent(id, nullptr);
        events().SetEvent(0, &drag_);
        events().SetEvent(13, &drag_);
        for (int id : {1, 2, 3, 4}) events().SetEvent(id, &shape_);
        events().SetEvent(11, &text_);
    }
    void TearDown() override {
        for (int id = 0; id < gEventMan::kToolCount; ++id) events().SetEvent(id, saved_[id]);
    }
    static gEventMan& events() { return gEventMan::Instance(); }

    gConfig config_;
    Calls calls_;
    StubHandler drag_{"drag", calls_, config_};
    StubHandler shape_{"shape", calls_, config_};
    StubHandler text_{"text", calls_, config_};
    gEvent* saved_[gEventMan::kToolCount] = {};
};

TEST_F(ToolSwitch, DeactivateOldThenActivateNew) {
    struct Case {
        int from, to;
        Calls calls;
    } cases[] = {
        {0, 11, {"drag.Deactivate@0", "text.Activate@11"}},
        {11, 2, {"text.Deactivate@11", "shape.Activate@2"}},
        // The same handler for both ids still hears both.
        {1, 4, {"shape.Deactivate@1", "shape.Activate@4"}},
        {0, 13, {"drag.Deactivate@0", "drag.Activate@13"}},
        // Ids without a handler are skipped on their side.
        {0, 16, {"drag.Deactivate@0"}},
        {16, 11, {"text.Activate@11"}},
        {15, 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        config_.SetTool(c.from);
        calls_.clear();
        config_.SetTool(c.to);
        EXPECT_EQ(calls_, c.calls);
        EXPECT_EQ(config_.GetTool(), c.to);
    }
}

TEST_F(ToolSwitch, SameToolIsNoOp) {
    config_.SetTool(11);
    calls_.clear();
    config_.SetTool(11);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(config_.GetTool(), 11);
}

TEST_F(ToolSwitch, CurrentEventFollowsTheProgramsTool) {
    gConfig& program = gConfig::Instance();
    int before = program.GetTool();
    program.SetTool(11);
    EXPECT_EQ(events().GetCurrentEvent(), &text_);
    program.SetTool(3);
    EXPECT_EQ(events().GetCurrentEvent(), &shape_);
    program.SetTool(before);
}

TEST_F(ToolSwitch, TableLookupOutsideTheIds) {
    for (int id : {-1, gEventMan::kToolCount, 1000}) {
        EXPECT_EQ(events().GetEvent(id), nullptr);
        EXPECT_EQ(events().SetEvent(id, &text_), nullptr);
    }
    // An unknown id may be stored as the tool; it simply has no handler.
    config_.SetTool(40);
    config_.SetTool(0);
    EXPECT_EQ(calls_, (Calls{"drag.Deactivate@0", "drag.Activate@0"}));
}

}  // namespace
