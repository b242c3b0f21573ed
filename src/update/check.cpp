#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/thread.hpp"
#include "update/release_server.hpp"
#include "update/update.hpp"
#include "update/version.hpp"

namespace lanewatch::update {

std::optional<std::string> check_latest_release(const UpdateConfig& config) {
    // One stop source bounds the whole check: a watchdog stops the request in flight when
    // the deadline passes, however many pages are left.
    std::stop_source deadline;
    std::jthread watchdog = platform::start_thread([&deadline, limit = config.check_deadline](std::stop_token done) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait_for(lock, done, limit, [] { return false; });
        if (!done.stop_requested()) deadline.request_stop();
    });

    auto client = HttpClient::create(list_options(config.ca_file));
    if (!client) return std::nullopt;
    std::optional<std::string> url = releases_url(config.base_url);
    for (int pages = 0; url && pages < config.max_pages; ++pages) {
        auto page = fetch_release_page(*client, *url, deadline.get_token());
        if (!page) return std::nullopt;
        // The first release with a file for this platform decides; older pages cannot
        // change that, so they are not fetched.
        const PickRules rules{config.current_version, config.platform, !config.trusted_keys.empty()};
        if (auto picked = pick_release(page->releases, rules, ReleasePick::NewestInstallable)) {
            auto newer = is_newer(picked->release->version, config.current_version);
            if (newer && *newer) return picked->release->version;
            return std::nullopt;
        }
        url = std::move(page->next_url);
    }
    return std::nullopt;
}

}  // namespace lanewatch::update
