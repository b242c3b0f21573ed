#include "app/snapshot.hpp"

#include <ctime>
#include <utility>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "platform/atomic_file.hpp"

namespace lanewatch {

namespace {

std::string save_failed(const std::string& why) { return "Save failed: " + why; }

// The library writes nested values recursively, one stack frame per level, so an answer nested
// deeply enough would overflow the event-loop thread's stack (and its indentation grows with
// the square of the depth). Real answers are a handful of levels deep.
constexpr std::size_t max_snapshot_depth = 512;

bool nested_deeper_than(const nlohmann::json& root, std::size_t limit) {
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > limit) return true;
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace

Result<std::string> serialize_snapshot(const nlohmann::json& body) {
    if (nested_deeper_than(body, max_snapshot_depth)) {
        return fail(fmt::format("the data is nested more than {} levels deep", max_snapshot_depth));
    }
    try {
        return body.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
}

std::string snapshot_file_name(std::chrono::system_clock::time_point when) {
    const std::tm local = fmt::localtime(std::chrono::system_clock::to_time_t(when));
    return fmt::format("live-client-data-{:%Y-%m-%d_%H-%M-%S}.json", local);
}

std::string save_snapshot_in(const nlohmann::json& body, const std::filesystem::path& dir,
                             std::chrono::system_clock::time_point when) {
    auto text = serialize_snapshot(body);
    if (!text) return save_failed(text.error().message());

    const std::string name = snapshot_file_name(when);
    if (auto written = platform::write_file_atomically(dir / name, *text); !written) {
        return save_failed(written.error().message());
    }
    return "Saved live client data to " + name;
}

std::string save_snapshot(const nlohmann::json& body) {
    return save_snapshot_in(body, std::filesystem::path{}, std::chrono::system_clock::now());
}

}  // namespace lanewatch
