/*
 * Converts party data from JSON bytes into a PartyGame, or into an error text that says where the
 * document is wrong. read_strict_json yields the document, and the read_ functions descend through
 * it with Node, which pairs a value with its path, such as teams[0].members[2].champion.id. The
 * first mismatch throws Invalid, which unwinds to parse_party_game and becomes the error result,
 * so no partly filled game is returned. Fields are read in the order of the initializers, and that
 * decides which of several mistakes is reported.
 */
#include "party/parse.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "party/strict_json.hpp"

namespace lanewatch {
namespace {

using json = nlohmann::json;

// Thrown inside this file only; parse_party_game turns it into the error value.
struct Invalid {
    // The finished message, path included; the handler passes it on unchanged.
    std::string description;
};

// The phrases carry their article because they are placed straight after "got" in messages.
std::string_view kind_of(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number with a fraction or exponent";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

// Being noreturn lets callers such as read_role end on this call without a return value. At the
// root the path is empty, and the message then has no "path: " prefix.
[[noreturn]] void invalid(const std::string& path, std::string_view what) {
    throw Invalid{path.empty() ? std::string(what) : fmt::format("{}: {}", path, what)};
}

// A read position inside the document: the value and its path for messages.
class Node {
public:
    // Keeps a reference to the value but owns the path, so a Node must not outlive the document.
    // The document is a local of parse_party_game, and the readers copy what they keep.
    Node(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

    const json& value() const { return value_; }
    const std::string& path() const { return path_; }

    void expect_object() const {
        if (!value_.is_object()) invalid(path_, fmt::format("expected an object, got {}", kind_of(value_)));
    }

    // Present and not null, or none.
    std::optional<Node> optional(std::string_view key) const {
        // Checked before the lookup because find on a value that is not an object just finds
        // nothing, and a wrong type would pass for an absent key.
        expect_object();
        auto it = value_.find(key);
        if (it == value_.end() || it->is_null()) return std::nullopt;
        return Node(*it, child_path(key));
    }

    // An explicit null counts as present here and is then refused by the typed read, for example
    // with "expected a string, got null" instead of a missing key message.
    Node required(std::string_view key) const {
        expect_object();
        auto it = value_.find(key);
        // Going through json and dump quotes and escapes the key as it would appear in the
        // document.
        if (it == value_.end()) invalid(path_, fmt::format("missing required key {}", json(key).dump()));
        return Node(*it, child_path(key));
    }

    // Does no bounds check; array_of makes sure the value is an array and stays below its size.
    Node element(std::size_t index) const { return Node(value_[index], fmt::format("{}[{}]", path_, index)); }

    std::string text() const {
        if (!value_.is_string()) invalid(path_, fmt::format("expected a string, got {}", kind_of(value_)));
        return value_.get<std::string>();
    }

    bool boolean() const {
        if (!value_.is_boolean()) invalid(path_, fmt::format("expected true or false, got {}", kind_of(value_)));
        return value_.get<bool>();
    }

    template <std::integral T>
    T integer() const {
        const std::string_view type_name = integer_name<T>();
        // True for signed and unsigned storage but not for floats, so 5.0 is refused even though
        // its value is whole.
        if (!value_.is_number_integer()) {
            invalid(path_, fmt::format("expected {}, got {}", type_name, kind_of(value_)));
        }
        // Unsigned storage is handled on its own because a value from 2^63 up would turn negative
        // if fetched as int64. Reading 300 as an 8-bit unsigned type compares it with 255 and
        // fails with "300 is out of range for an unsigned 8-bit integer".
        if (value_.is_number_unsigned()) {
            const auto v = value_.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                invalid(path_, fmt::format("{} is out of range for {}", v, type_name));
            }
            return static_cast<T>(v);
        }
        const auto v = value_.get<std::int64_t>();
        // in_range compares by mathematical value, so -1 is refused for unsigned targets instead
        // of wrapping to a large number.
        if (!std::in_range<T>(v)) invalid(path_, fmt::format("{} is out of range for {}", v, type_name));
        return static_cast<T>(v);
    }

    template <class F>
    auto array_of(F&& read_one) const {
        if (!value_.is_array()) invalid(path_, fmt::format("expected an array, got {}", kind_of(value_)));
        // The element type is whatever read_one returns. element(0) inside decltype is not
        // evaluated, so an empty array is fine and gives an empty vector.
        std::vector<decltype(read_one(element(0)))> out;
        out.reserve(value_.size());
        for (std::size_t i = 0; i < value_.size(); ++i) out.push_back(read_one(element(i)));
        return out;
    }

private:
    std::string child_path(std::string_view key) const {
        // The empty root path gets no leading dot, so top-level keys read as "teams" and not
        // ".teams".
        return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
    }

    // Used for message wording only; a type not listed, such as std::uint32_t, is still
    // range-checked but called "an integer".
    template <class T>
    static constexpr std::string_view integer_name() {
        if constexpr (std::same_as<T, std::uint8_t>) return "an unsigned 8-bit integer";
        else if constexpr (std::same_as<T, std::uint16_t>) return "an unsigned 16-bit integer";
        else if constexpr (std::same_as<T, std::int16_t>) return "a signed 16-bit integer";
        else if constexpr (std::same_as<T, std::int32_t>) return "a signed 32-bit integer";
        else if constexpr (std::same_as<T, std::int64_t>) return "a signed 64-bit integer";
        else if constexpr (std::same_as<T, std::uint64_t>) return "an unsigned 64-bit integer";
        else return "an integer";
    }

    const json& value_;
    std::string path_;
};

// Absent and null both give an empty optional, but a present value must be complete: "rank": null
// is accepted, while "rank": {} fails for lack of queue_type. One malformed optional part
// therefore rejects the whole document.
template <class F>
auto optional_of(const Node& parent, std::string_view key, F&& read)
    -> std::optional<decltype(read(parent))> {
    if (auto node = parent.optional(key)) return read(*node);
    return std::nullopt;
}

Champion read_champion(const Node& n) {
    // The id is signed 16-bit, so -1 is accepted and 32768 is not.
    return Champion{.id = n.required("id").integer<std::int16_t>(), .name = n.required("name").text()};
}

Summoner read_summoner(const Node& n) {
    return Summoner{
        .level = n.required("level").integer<std::int64_t>(),
        .icon_id = n.required("icon_id").integer<std::int32_t>(),
        .revision_date = n.required("revision_date").integer<std::int64_t>(),
        .encrypted_puuid = n.required("encrypted_puuid").text(),
    };
}

ChampionMastery read_mastery(const Node& n) {
    return ChampionMastery{
        .champion = read_champion(n.required("champion")),
        .level = n.required("level").integer<std::int32_t>(),
        .points = n.required("points").integer<std::int32_t>(),
        .tokens = n.required("tokens").integer<std::int32_t>(),
        .last_played = n.required("last_played").integer<std::int64_t>(),
    };
}

Tier read_tier(const Node& n) {
    return Tier{.id = n.required("id").integer<std::uint8_t>(), .name = n.required("name").text()};
}

Division read_division(const Node& n) {
    return Division{
        .id = n.required("id").integer<std::uint8_t>(),
        .number = n.required("number").integer<std::uint8_t>(),
        .numeral = n.required("numeral").text(),
    };
}

Rank read_rank(const Node& n) {
    // Read ahead of the initializer, so a missing queue_type is reported before a mistake in any
    // other field.
    const Node queue_type = n.required("queue_type");
    return Rank{
        .queue_type = QueueType{.name = queue_type.required("name").text()},
        .tier = optional_of(n, "tier", read_tier),
        .division = optional_of(n, "division", read_division),
        .league_points = n.required("league_points").integer<std::int32_t>(),
        .wins = n.required("wins").integer<std::int32_t>(),
        .losses = n.required("losses").integer<std::int32_t>(),
        .hot_streak = n.required("hot_streak").boolean(),
        .veteran = n.required("veteran").boolean(),
        .fresh_blood = n.required("fresh_blood").boolean(),
        .inactive = n.required("inactive").boolean(),
        .total_games = n.required("total_games").integer<std::int32_t>(),
        .win_percent = n.required("win_percent").text(),
    };
}

PartyInfo read_party(const Node& n) {
    return PartyInfo{.id = n.required("id").integer<std::uint64_t>(),
                     .size = n.required("size").integer<std::uint64_t>()};
}

Role read_role(const Node& n) {
    const std::string name = n.text();
    if (auto role = role_from_name(name)) return *role;
    // A name that role_from_name does not know fails the parse, with no fallback role. A new role
    // in the data has to be added there first.
    invalid(n.path(), fmt::format("unknown role {}", json(name).dump()));
}

PartyMember read_member(const Node& n) {
    return PartyMember{
        .riot_id = n.required("riot_id").text(),
        .summoner = optional_of(n, "summoner", read_summoner),
        .champion = read_champion(n.required("champion")),
        .mastery = optional_of(n, "mastery", read_mastery),
        .rank = optional_of(n, "rank", read_rank),
        .flex_rank = optional_of(n, "flex_rank", read_rank),
        .party = optional_of(n, "party", read_party),
        .role = read_role(n.required("role")),
    };
}

Team read_team(const Node& n) {
    return Team{
        .id = n.required("id").integer<std::uint16_t>(),
        .name = n.required("name").text(),
        .members = n.required("members").array_of(read_member),
    };
}

Queue read_queue(const Node& n) {
    return Queue{.id = n.required("id").integer<std::uint16_t>(), .name = n.required("name").text()};
}

}  // namespace

Result<PartyGame> parse_party_game(std::string_view bytes) {
    auto document = read_strict_json(bytes);
    // Errors from the strict reader pass through as they are.
    if (!document) return std::unexpected(std::move(document.error()));
    try {
        const Node root(*document, "");
        // The reads below would refuse a non-object too, but with an empty path; this check can
        // say that the top level is meant.
        if (!root.value().is_object()) {
            return fail(fmt::format("expected a JSON object at the top level, got {}",
                                               kind_of(root.value())));
        }
        return PartyGame{
            .queue = optional_of(root, "queue", read_queue),
            .teams = root.required("teams").array_of(read_team),
        };
    } catch (const Invalid& failure) {
        // Invalid does not derive from std::exception, so it needs this handler of its own.
        return fail(failure.description);
    } catch (const std::exception& ex) {  // the library's own type errors, allocation failures
        return fail(std::string("cannot read party data: ") + ex.what());
    }
}

}  // namespace lanewatch
