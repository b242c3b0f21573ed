/*
 * Checks the POSIX folder lookups by changing the environment of the test process itself and
 * calling them again. The two XDG tests hand tables of cases to one shared helper, which sets the
 * XDG variable and HOME, calls the lookup and compares the path. Old values come back when the
 * guard object goes out of scope, so no case sees the settings of the one before. The environment
 * belongs to the whole process, so other threads must not read or change it meanwhile.
 */
#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace lanewatch::platform {
namespace {

// Sets or unsets environment variables for one test and puts the old values back.
class EnvOverride {
public:
    void set(const char* name, const char* value) {
        // Only the first call for a name records its value. The temporary folder test sets TMPDIR
        // twice, and saving again would restore "/" instead of the value from before the test.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to "", so the destructor
            // can unset it again.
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

// The home folder the password database gives this user.
std::string passwd_home() {
    const passwd* pw = ::getpwuid(::getuid());
    // A user without an entry gives "", which stops the XDG tests at their first ASSERT_NE.
    return pw != nullptr ? pw->pw_dir : "";
}

// An XDG base directory as `dir` finds it with `variable` and HOME set (nullptr: unset) as given.
struct XdgCase {
    const char* xdg;
    const char* home;
    std::string expected;
};

void expect_xdg_dirs(const char* variable, std::optional<std::filesystem::path> (*dir)(),
                     std::initializer_list<XdgCase> cases) {
    for (const auto& c : cases) {
        const std::string shown = std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)");
        // Lives for one case, so the values are restored even when the ASSERT below returns early.
        EnvOverride env;
        env.set(variable, c.xdg);
        env.set("HOME", c.home);
        const auto found = dir();
        ASSERT_TRUE(found.has_value()) << shown;
        EXPECT_EQ(found->string(), c.expected) << shown;
    }
}

TEST(KnownFolders, RoamingConfigDirFollowsXdgThenHomeThenThePasswordDatabase) {
    ASSERT_NE(passwd_home(), "");
    const std::string passwd_config = passwd_home() + "/.config";
    expect_xdg_dirs("XDG_CONFIG_HOME", roaming_config_dir, {
        {"/xdg/conf", "/home/u", "/xdg/conf"},
        {"relative/conf", "/home/u", "/home/u/.config"},  // relative XDG value is ignored
        {"", "/home/u", "/home/u/.config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {nullptr, "", passwd_config},
        {nullptr, nullptr, passwd_config},
    });
}

TEST(KnownFolders, LocalDataDirFollowsXdgThenHomeThenThePasswordDatabase) {
    ASSERT_NE(passwd_home(), "");
    const std::string passwd_data = passwd_home() + "/.local/share";
    expect_xdg_dirs("XDG_DATA_HOME", local_data_dir, {
        {"/xdg/data", "/home/u", "/xdg/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, passwd_data},
    });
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
