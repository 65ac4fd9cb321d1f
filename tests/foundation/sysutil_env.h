// A private temporary directory as $TMPDIR and an installed application
// (hooks with a made-up program file "<dir>/bin/KT.exe"), for the tests of
// the utilities and the debug log. Everything is put back on destruction.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/apphooks.h"
#include "foundation/sysutil.h"

class SysTestEnv {
public:
    SysTestEnv() {
        if (const char* t = std::getenv("TMPDIR")) oldTmpdir_ = t;
        std::string pattern = (std::filesystem::temp_directory_path() / "kt-sysutil-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        dir_ = pattern;
        ::setenv("TMPDIR", dir_.c_str(), 1);
        std::filesystem::create_directories(dir_ + "/bin");
        SetDebugLogHeaderPending(true);
    }
    ~SysTestEnv() {
        RemoveAppHooks();
        SetSysTickCountSource(nullptr);
        SetSysThreadIdSource(nullptr);
        SetDebugLogHeaderPending(true);
        if (oldTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SysTestEnv(const SysTestEnv&) = delete;
    SysTestEnv& operator=(const SysTestEnv&) = delete;

    // The temporary directory with its trailing "/".
    std::string Dir() const { return dir_ + "/"; }

    // Hooks of an application named "KT" whose program file is
    // <dir>/bin/KT.exe; change them before calling Install.
    AppHooks MakeHooks() const {
        AppHooks hooks;
        hooks.applicationName = "KT";
        hooks.modulePath = dir_ + "/bin/KT.exe";
        return hooks;
    }
    void Install() { InstallAppHooks(MakeHooks()); }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::string& path, const std::string& data) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
    }

private:
    std::string dir_;
    std::optional<std::string> oldTmpdir_;
};
