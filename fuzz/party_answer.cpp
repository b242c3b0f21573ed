// The summoner-data service's answer: parse_party_game must hold up against any bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "party/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto game = lanewatch::parse_party_game(bytes);
    // The strict reader only ever narrows what the library accepts, never widens it.
    const bool library_accepts = nlohmann::json::accept(bytes.begin(), bytes.end());

    if (!game) {
        const std::string& error = game.error().message();
        FUZZ_CHECK(!error.empty());
        constexpr std::string_view syntax = "syntax error at byte ";
        if (error.starts_with(syntax)) {
            FUZZ_CHECK(!library_accepts);
            const std::size_t offset = std::stoull(error.substr(syntax.size()));
            FUZZ_CHECK(offset <= size);
        } else if (error.find("duplicate key ") == std::string::npos &&
                   !error.starts_with("cannot read JSON")) {
            // A repeated key is reported where it is met, even if the text breaks later on.
            FUZZ_CHECK(library_accepts);
        }
        return 0;
    }

    FUZZ_CHECK(library_accepts);
    for (const auto& team : game->teams) {
        for (const auto& member : team.members) {
            FUZZ_CHECK(lanewatch::role_from_name(lanewatch::role_name(member.role)) == member.role);
        }
    }
    return 0;
}
