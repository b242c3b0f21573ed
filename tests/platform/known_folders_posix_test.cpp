#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace lanewatch::platform {
namespace {

// Sets or unsets environment variables for one test and puts the old values back.
class EnvOverride {
public:
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvOverride() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(KnownFolders, RoamingConfigDirFollowsXdgThenHomeThenThePasswordDatabase) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const std::string passwd_config = std::string(pw->pw_dir) + "/.config";

    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/xdg/conf", "/home/u", "/xdg/conf"},
        {"relative/conf", "/home/u", "/home/u/.config"},  // relative XDG value is ignored
        {"", "/home/u", "/home/u/.config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {nullptr, "", passwd_config},
        {nullptr, nullptr, passwd_config},
    };
    for (const auto& c : cases) {
        EnvOverride env;
        env.set("XDG_CONFIG_HOME", c.xdg);
        env.set("HOME", c.home);
        const auto dir = roaming_config_dir();
        ASSERT_TRUE(dir.has_value()) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(dir->string(), c.expected) << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

TEST(KnownFolders, LocalDataDirFollowsXdgThenHomeThenThePasswordDatabase) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const std::string passwd_data = std::string(pw->pw_dir) + "/.local/share";
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/xdg/data", "/home/u", "/xdg/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, passwd_data},
    };
    for (const auto& c : cases) {
        EnvOverride env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        const auto dir = local_data_dir();
        ASSERT_TRUE(dir.has_value());
        EXPECT_EQ(dir->string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(KnownFolders, TempDirUsesTmpdirAndFallsBackWhenItIsUnusable) {
    EnvOverride env;
    env.set("TMPDIR", "/");
    EXPECT_EQ(temp_dir(), std::filesystem::path("/"));
    env.set("TMPDIR", "/nonexistent/lanewatch-tmp");
    EXPECT_EQ(temp_dir(), std::filesystem::path("/tmp"));
    EXPECT_STREQ(null_device(), "/dev/null");
}

}  // namespace
}  // namespace lanewatch::platform
