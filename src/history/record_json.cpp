#include "history/record_json.hpp"

#include <nlohmann/json.hpp>

namespace lanewatch::history {

namespace {

using json = nlohmann::json;

// A line this program wrote starts with this: dump() writes no spaces.
constexpr std::string_view kRecordStart = "{\"";

void read(const json& object, const char* key, std::string& out) {
    if (const auto it = object.find(key); it != object.end() && it->is_string()) out = it->get<std::string>();
}

void read(const json& object, const char* key, std::int64_t& out) {
    if (const auto it = object.find(key); it != object.end() && it->is_number_integer()) out = it->get<std::int64_t>();
}

void read(const json& object, const char* key, double& out) {
    if (const auto it = object.find(key); it != object.end() && it->is_number()) out = it->get<double>();
}

template <class T>
void read(const json& object, const char* key, std::optional<T>& out) {
    T value{};
    if (const auto it = object.find(key); it != object.end() && !it->is_null()) {
        const bool fits = std::is_same_v<T, double> ? it->is_number() : it->is_number_integer();
        if (!fits) return;
        read(object, key, value);
        out = value;
    }
}

}  // namespace

std::string to_line(const Record& r) {
    json j = {
        {"format", r.format},
        {"ended_at", r.ended_at},
        {"length_s", r.length_s},
        {"game_mode", r.game_mode},
        {"player", r.player},
        {"champion", r.champion},
        {"role", r.role},
        {"result", result_key(r.result)},
        {"cs", r.cs},
        {"cs_source", r.cs_source},
        {"cs_per_min", r.cs_per_min},
        {"best_cs_per_min", r.best_cs_per_min},
        {"kills", r.kills},
        {"deaths", r.deaths},
        {"assists", r.assists},
    };
    if (r.map) j["map"] = *r.map;
    if (r.cs_at_10) j["cs_10"] = *r.cs_at_10;
    if (r.cs_at_15) j["cs_15"] = *r.cs_at_15;
    if (r.cs_at_20) j["cs_20"] = *r.cs_at_20;
    if (!r.opponent_champion.empty()) j["opponent_champion"] = r.opponent_champion;
    if (r.opponent_cs_per_min) j["opponent_cs_per_min"] = *r.opponent_cs_per_min;
    if (r.screen_share) j["screen_share"] = *r.screen_share;
    json curve = json::array();
    for (const auto& p : r.curve) curve.push_back(json::array({p.minute, p.cs}));
    j["curve"] = std::move(curve);
    // Text from the game client may not be valid UTF-8; it is kept with U+FFFD for such bytes
    // rather than failing the record.
    std::string line = j.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    return line;
}

ParsedLine parse_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParsedLine out;
    out.looks_ours = line.starts_with(kRecordStart);
    json j = json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) {
        out.value = NotJson{};
        return out;
    }
    const auto format = j.is_object() ? j.find("format") : j.end();
    if (!j.is_object() || format == j.end() || !format->is_number_integer() || format->get<std::int64_t>() < 1) {
        out.value = NotARecord{};
        out.looks_ours = false;
        return out;
    }
    Record r;
    r.format = format->get<std::int64_t>();
    read(j, "ended_at", r.ended_at);
    read(j, "length_s", r.length_s);
    read(j, "game_mode", r.game_mode);
    read(j, "map", r.map);
    read(j, "player", r.player);
    read(j, "champion", r.champion);
    read(j, "role", r.role);
    std::string result;
    read(j, "result", result);
    r.result = result_from_key(result).value_or(MatchResult::Unknown);
    read(j, "cs", r.cs);
    read(j, "cs_source", r.cs_source);
    read(j, "cs_10", r.cs_at_10);
    read(j, "cs_15", r.cs_at_15);
    read(j, "cs_20", r.cs_at_20);
    read(j, "cs_per_min", r.cs_per_min);
    read(j, "best_cs_per_min", r.best_cs_per_min);
    read(j, "kills", r.kills);
    read(j, "deaths", r.deaths);
    read(j, "assists", r.assists);
    read(j, "opponent_champion", r.opponent_champion);
    read(j, "opponent_cs_per_min", r.opponent_cs_per_min);
    read(j, "screen_share", r.screen_share);
    if (const auto curve = j.find("curve"); curve != j.end() && curve->is_array()) {
        for (const auto& p : *curve) {
            if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number_integer()) {
                r.curve.push_back(CurvePoint{p[0].get<double>(), p[1].get<std::int64_t>()});
            }
        }
    }
    out.value = std::move(r);
    out.looks_ours = true;
    return out;
}

}  // namespace lanewatch::history
