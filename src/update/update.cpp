#include "update/update.hpp"

namespace lanewatch {

// The release server client lands with the Windows build; until then --update reports
// that plainly and the start-up check finds nothing.
std::expected<void, std::string> install_latest_release() {
    return std::unexpected<std::string>("Self-update is not available in this build.");
}

std::optional<std::string> check_latest_release() { return std::nullopt; }

}  // namespace lanewatch
