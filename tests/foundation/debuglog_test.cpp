// The debug log file and the internal-fault line.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/sysutil.h"
#include "tests/foundation/sysutil_env.h"

namespace {

constexpr char kHeader[] = "\n******** Log started ********\n\n";

class DebugLog : public testing::Test {
protected:
    void SetUp() override {
        env_.Install();
        log_ = env_.Dir() + "KT.log";
    }
    std::string Log() const { return SysTestEnv::ReadFile(log_); }

    SysTestEnv env_;
    std::string log_;
};

TEST_F(DebugLog, PathIsTempDirBaseNameDotLog) {
    EXPECT_EQ(GetDebugLogPath(), env_.Dir() + "KT.log");
    RemoveAppHooks();
    EXPECT_EQ(GetDebugLogPath(), "");
}

TEST_F(DebugLog, HeaderOnceBeforeTheFirstEntry) {
    WriteDebugLog("first %d", 1);
    EXPECT_EQ(Log(), std::string(kHeader) + "first 1\n");
    EXPECT_FALSE(IsDebugLogHeaderPending());
    WriteDebugLog("second %s", "entry");
    EXPECT_EQ(Log(), std::string(kHeader) + "first 1\nsecond entry\n");
}

TEST_F(DebugLog, AppendsToAnExistingLog) {
    SysTestEnv::WriteFile(log_, "earlier run\n");
    ::chmod(log_.c_str(), 0600);
    WriteDebugLog("now");
    EXPECT_EQ(Log(), std::string("earlier run\n") + kHeader + "now\n");
}

TEST_F(DebugLog, CreatedPrivate) {
    WriteDebugLog("x");
    struct stat st;
    ASSERT_EQ(::lstat(log_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLog, NothingWithoutApplicationObject) {
    RemoveAppHooks();
    WriteDebugLog("lost");
    LogInternalFault("a.cpp", 1);
    EXPECT_FALSE(IsFile(log_));
    EXPECT_TRUE(IsDebugLogHeaderPending());
}

TEST_F(DebugLog, EntryCutAt512) {
    std::string text(700, 'q');
    WriteDebugLog("%s", text.c_str());
    EXPECT_EQ(Log(), std::string(kHeader) + std::string(512, 'q') + "\n");
}

TEST_F(DebugLog, FormatIsNotTakenFromTheData) {
    WriteDebugLog("%s", "100% %s %n");
    EXPECT_EQ(Log(), std::string(kHeader) + "100% %s %n\n");
}

TEST_F(DebugLog, DeletedAt32768AndNoHeaderAfterwards) {
    SysTestEnv::WriteFile(log_, std::string(32768, 'o'));
    WriteDebugLog("fresh");
    EXPECT_EQ(Log(), "fresh\n");
    EXPECT_FALSE(IsDebugLogHeaderPending());
    WriteDebugLog("next");
    EXPECT_EQ(Log(), "fresh\nnext\n");
}

TEST_F(DebugLog, KeptBelow32768) {
    std::string old(32767, 'o');
    SysTestEnv::WriteFile(log_, old);
    WriteDebugLog("more");
    EXPECT_EQ(Log(), old + kHeader + "more\n");
    // Now it is above the limit: the next entry starts a new file.
    WriteDebugLog("after");
    EXPECT_EQ(Log(), "after\n");
}

TEST_F(DebugLog, GrowsAndRotatesUnderAStorm) {
    for (int i = 0; i < 2000; ++i) WriteDebugLog("fault %d of the storm", i);
    int64_t size = GetFileLength(log_);
    EXPECT_GT(size, 0);
    EXPECT_LT(size, kDebugLogLimit + 600);
    std::string log = Log();
    EXPECT_EQ(log.find(kHeader), std::string::npos);
    EXPECT_NE(log.find("fault 1999 of the storm\n"), std::string::npos);
}

TEST_F(DebugLog, SymbolicLinkIsNotFollowed) {
    std::string victim = env_.Dir() + "victim";
    SysTestEnv::WriteFile(victim, "precious");
    ASSERT_EQ(::symlink(victim.c_str(), log_.c_str()), 0);
    WriteDebugLog("attack");
    EXPECT_EQ(SysTestEnv::ReadFile(victim), "precious");
    // The header is still to come: nothing was written.
    EXPECT_TRUE(IsDebugLogHeaderPending());
    // A dangling link creates nothing either.
    ::unlink(log_.c_str());
    std::string target = env_.Dir() + "made-by-link";
    ASSERT_EQ(::symlink(target.c_str(), log_.c_str()), 0);
    WriteDebugLog("attack");
    EXPECT_FALSE(IsFile(target));
}

TEST_F(DebugLog, OnlyIntoARegularFile) {
    ASSERT_EQ(::mkdir(log_.c_str(), 0700), 0);
    WriteDebugLog("dropped");
    EXPECT_TRUE(IsDirectory(log_));
    ::rmdir(log_.c_str());
    ASSERT_EQ(::mkfifo(log_.c_str(), 0600), 0);
    WriteDebugLog("dropped");  // must not block on the FIFO
    ::unlink(log_.c_str());
    EXPECT_TRUE(IsDebugLogHeaderPending());
}

TEST_F(DebugLog, NotIntoAHardLinkedFile) {
    std::string other = env_.Dir() + "other";
    SysTestEnv::WriteFile(other, "mine");
    ::chmod(other.c_str(), 0600);
    ASSERT_EQ(::link(other.c_str(), log_.c_str()), 0);
    WriteDebugLog("dropped");
    EXPECT_EQ(SysTestEnv::ReadFile(other), "mine");
}

TEST_F(DebugLog, NotIntoSomeoneElsesFile) {
    SysTestEnv::WriteFile(log_, "theirs\n");
    ::chmod(log_.c_str(), 0666);
    if (::chown(log_.c_str(), ::geteuid() == 65534 ? 65533 : 65534, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give the file to another user here";
    WriteDebugLog("dropped");
    EXPECT_EQ(Log(), "theirs\n");
}

TEST_F(DebugLog, InternalFaultLine) {
    LogInternalFault("gr/inc/gconfig", 103);
    ReportInternalFault("protocol/client/pclient.cpp", 7);
    EXPECT_EQ(Log(), std::string(kHeader) +
                         "Internal KT Fault ( File: gr/inc/gconfig, Line: 103 ) !\n"
                         "Internal KT Fault ( File: protocol/client/pclient.cpp, Line: 7 ) !\n");
}

TEST_F(DebugLog, UnwritableDirectoryDropsTheEntry) {
    ::setenv("TMPDIR", (env_.Dir() + "missing").c_str(), 1);
    WriteDebugLog("dropped");
    EXPECT_TRUE(IsDebugLogHeaderPending());
}

}  // namespace
