// Package-manager installs told by the executable's path, and --update leaving them alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "testkit/scratch.hpp"
#include "update/package_manager.hpp"
#include "update/update.hpp"

namespace lanewatch::update {
namespace {

// Checks how a package manager's copy of the program is recognised from its path alone, and what
// follows from that. The first test runs a table of paths through installing_package_manager and
// pins the advice text for both managers. The second places a file in such a folder under a
// scratch directory and runs install_latest_release on it, expecting that same advice as the whole
// output and an untouched folder.
TEST(PackageManager, ToldByTheExecutablesPath) {
    struct Case {
        const char* path;
        std::optional<PackageManager> manager;
    };
    constexpr auto Winget = PackageManager::Winget;
    constexpr auto Scoop = PackageManager::Scoop;
    // Folder names must match as whole components, ignoring case and repeated separators:
    // notscoop, apps.old and WinGetPackages all fail. Depth counts too. Under WinGet\Packages the
    // program needs a package folder above it, under Links it must lie directly inside, and under
    // scoop\apps it needs both an app folder and a version folder, so
    // scoop\apps\lanewatch\lanewatch.exe is no match.
    const Case cases[] = {
        // winget: per user, per machine, through its command link, any case, either separator.
        {R"(C:\Users\Björn\AppData\Local\Microsoft\WinGet\Packages\Quillon.Lanewatch_Microsoft.Winget.Source_8wekyb3d8bbwe\lanewatch.exe)",
         Winget},
        {R"(C:\Program Files\WinGet\Packages\Quillon.Lanewatch_Microsoft.Winget.Source_8wekyb3d8bbwe\lanewatch.exe)",
         Winget},
        {R"(C:\Users\me\AppData\Local\Microsoft\WinGet\Links\lanewatch.exe)", Winget},
        {R"(\\?\C:\USERS\ME\APPDATA\LOCAL\MICROSOFT\WINGET\PACKAGES\Q.L_S\bin\LANEWATCH.EXE)", Winget},
        {"C:/Users/me/AppData/Local/Microsoft/WinGet/Packages/Q.L_S/lanewatch.exe", Winget},
        {R"(C:\Users\me\AppData\Local\Microsoft\WinGet\Packages\/\Q.L_S\\lanewatch.exe)", Winget},
        // scoop: per user and global, "current" or a version folder.
        {R"(C:\Users\me\scoop\apps\lanewatch\current\lanewatch.exe)", Scoop},
        {R"(C:\ProgramData\scoop\apps\lanewatch\1.3.3\lanewatch.exe)", Scoop},
        {R"(D:\Tools\Scoop\Apps\LaneWatch\Current\LaneWatch.exe)", Scoop},
        {"/home/me/scoop/apps/lanewatch/current/lanewatch", Scoop},
        // Look-alikes and folders of the managers that hold no package.
        {R"(C:\Users\me\Downloads\lanewatch\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\AppData\Local\Microsoft\WinGet\Packages\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\AppData\Local\Microsoft\WinGet\Links\sub\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\AppData\Local\Microsoft\WinGetPackages\Q.L_S\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\scoop\apps\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\scoop\apps\lanewatch\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\scoop\shims\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\notscoop\apps\lanewatch\current\lanewatch.exe)", std::nullopt},
        {R"(C:\Users\me\scoop\apps.old\lanewatch\current\lanewatch.exe)", std::nullopt},
        {"/usr/local/bin/lanewatch", std::nullopt},
        {"lanewatch.exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installing_package_manager(c.path), c.manager) << c.path;
    }
    EXPECT_EQ(upgrade_advice(Winget), "installed with winget: run winget upgrade lanewatch");
    EXPECT_EQ(upgrade_advice(Scoop), "installed with scoop: run scoop update lanewatch");
}

// No request is made (the server's address refuses connections, which would fail the run)
// and nothing beside the program changes.
TEST(PackageManager, UpdateLeavesAManagersCopyToIt) {
    struct Case {
        const char* folder;
        const char* advice;
    };
    const Case cases[] = {
        {"AppData/Local/Microsoft/WinGet/Packages/Quillon.Lanewatch_Microsoft.Winget.Source_8wekyb3d8bbwe",
         "installed with winget: run winget upgrade lanewatch\n"},
        {"scoop/apps/lanewatch/current", "installed with scoop: run scoop update lanewatch\n"},
    };
    for (const auto& c : cases) {
        testkit::ScratchDir dir;
        // The manager's folders start below an arbitrary scratch root, so recognition cannot
        // depend on a fixed prefix such as a home directory.
        const auto folder = dir.path() / c.folder;
        std::filesystem::create_directories(folder);
        const auto exe = folder / "lanewatch";
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the update looks at it.
        std::ofstream(exe, std::ios::binary) << "the installed program";

        UpdateConfig config;
        config.base_url = "http://127.0.0.1:1";
        config.default_url = "https://releases.example";
        config.platform = PlatformTarget{"linux-x86_64", "linux", "x86_64", "lanewatch"};
        config.exe_path = exe;
        // A yes is ready on the input, so if the update did ask, it would go ahead and show up in
        // the checks below.
        std::istringstream in("y\n");
        std::ostringstream out;
        const auto result = install_latest_release(config, in, out, false);
        // Leaving the copy to its manager counts as success, not as an error.
        ASSERT_TRUE(result) << result.error().message();
        // Compared whole, so a prompt or a progress line printed beside the advice would fail
        // here.
        EXPECT_EQ(out.str(), c.advice);
        // The program must be the folder's only entry: a leftover download or an old copy set
        // aside would raise the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
        std::ifstream file(exe, std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        // The count alone would miss a program replaced under the same name, so the bytes are
        // compared as well.
        EXPECT_EQ(contents.str(), "the installed program");
    }
}

}  // namespace
}  // namespace lanewatch::update
