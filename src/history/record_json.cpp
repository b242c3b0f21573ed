/*
 * Converts between a Record and its one-line JSON form in the history file. to_line builds a JSON
 * object and dumps it. parse_line streams the text through RecordReader, which fills the Record
 * while it tracks the nesting depth and the current top-level key, and then decides whether the
 * line is a record, other JSON or no JSON at all. A key written by to_line must also be in
 * field_of and handled in RecordReader, or its value is lost on reading.
 */
#include "history/record_json.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace lanewatch::history {

namespace {

using json = nlohmann::json;

// A line this program wrote starts with this: dump() writes no spaces.
constexpr std::string_view kRecordStart = "{\"";

// Fills a Record from the parser's events as they come, building no tree: the top-level
// object's known keys are taken, values of the wrong type and anything nested under unknown
// keys are passed over.
class RecordReader final : public nlohmann::json_sax<json> {
public:
    // The record is filled in place and must outlive the reader. After a failed parse it may be
    // half filled.
    explicit RecordReader(Record& record) : r_(record) {}

    bool top_level_object() const { return object_; }
    bool has_format() const { return format_; }

    // Nulls, like booleans, are passed on with kind None: no field takes them, but inside a curve
    // point they still count as an element.
    bool null() override { return value(Value{}); }
    bool boolean(bool) override { return value(Value{}); }
    bool number_integer(number_integer_t v) override { return value(Value{Value::Integer, v, static_cast<double>(v)}); }
    // The parser reports integers without a minus sign here, so ordinary counts take this path.
    // One beyond the int64 range becomes a Float: fields that take any number accept it, integer
    // fields pass it over.
    bool number_unsigned(number_unsigned_t v) override {
        const bool fits = v <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
        return value(Value{fits ? Value::Integer : Value::Float, fits ? static_cast<std::int64_t>(v) : 0,
                           static_cast<double>(v)});
    }
    bool number_float(number_float_t v, const string_t&) override { return value(Value{Value::Float, 0, v}); }
    bool string(string_t& v) override {
        Value text{Value::Text};
        // Borrowed from the parser for this call only; value() may move the string out.
        text.text = &v;
        return value(text);
    }
    bool binary(binary_t&) override { return value(Value{}); }
    bool start_object(std::size_t) override {
        // An array at the top also raises the depth to 1, so this flag is what tells a real object
        // apart.
        if (depth_ == 0) object_ = true;
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        // Keys of nested objects are ignored, so {"x":{"cs":5}} leaves cs alone. key_ holds until
        // the next top-level key, which lets start_array know that it is inside "curve".
        if (depth_ == 1) key_ = field_of(k);
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        // Depths are tested after the increment: in "curve":[[0.5,3]] the outer bracket is depth 2
        // and the point's own bracket is depth 3, where the point starts afresh.
        if (depth_ == 2 && key_ == Field::Curve) in_curve_ = true;
        if (depth_ == 3 && in_curve_) point_ = {};
        return true;
    }
    bool end_array() override {
        // Tested before the depth drops. A point needs two plain values with an integer CS, so
        // [0.5,3] is kept while [0.5], [0.5,3,1] and [0.5,3.5] are dropped without failing the
        // record.
        if (depth_ == 3 && in_curve_ && point_.count == 2 && point_.cs_is_integer) {
            r_.curve.push_back(CurvePoint{point_.minute, point_.cs});
        }
        if (depth_ == 2) in_curve_ = false;
        --depth_;
        return true;
    }
    // False ends the parse, and parse_line then reports NotJson.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Field : std::uint8_t {
        Other, Format, EndedAt, Length, Mode, Map, Player, Champion, Role, Result, Cs, CsSource, Cs10, Cs15, Cs20,
        CsPerMin, Best, Kills, Deaths, Assists, Opponent, OpponentRate, ScreenShare, Curve,
    };
    // `number` is filled for integers too, so a field that takes any number need not tell 7 from
    // 7.0.
    struct Value {
        enum Kind : std::uint8_t { None, Integer, Float, Text } kind = None;
        std::int64_t integer = 0;
        double number = 0.0;
        string_t* text = nullptr;
    };
    struct Point {
        int count = 0;
        double minute = 0.0;
        std::int64_t cs = 0;
        bool cs_is_integer = false;
    };

    // A key not in the table becomes Other, which value() passes over; this is how fields added by
    // a newer format are tolerated.
    static Field field_of(std::string_view k) {
        static constexpr std::pair<std::string_view, Field> fields[] = {
            {"format", Field::Format}, {"ended_at", Field::EndedAt}, {"length_s", Field::Length},
            {"game_mode", Field::Mode}, {"map", Field::Map}, {"player", Field::Player},
            {"champion", Field::Champion}, {"role", Field::Role}, {"result", Field::Result}, {"cs", Field::Cs},
            {"cs_source", Field::CsSource}, {"cs_10", Field::Cs10}, {"cs_15", Field::Cs15}, {"cs_20", Field::Cs20},
            {"cs_per_min", Field::CsPerMin}, {"best_cs_per_min", Field::Best}, {"kills", Field::Kills},
            {"deaths", Field::Deaths}, {"assists", Field::Assists}, {"opponent_champion", Field::Opponent},
            {"opponent_cs_per_min", Field::OpponentRate}, {"screen_share", Field::ScreenShare},
            {"curve", Field::Curve},
        };
        for (const auto& [name, field] : fields) {
            if (name == k) return field;
        }
        return Field::Other;
    }

    // Takes the scalar values of the parse. It returns true even for a wrong type, because false
    // would stop the parser and lose the whole line over one field.
    bool value(const Value& v) {
        if (depth_ == 3 && in_curve_) {
            // Elements are told apart by position: first the minute, then the CS. A minute that is
            // not a number stays 0.
            if (point_.count == 0 && v.kind != Value::None && v.kind != Value::Text) point_.minute = v.number;
            if (point_.count == 1) {
                point_.cs_is_integer = v.kind == Value::Integer;
                point_.cs = v.integer;
            }
            ++point_.count;
            return true;
        }
        // Depth 1 is directly inside the record; scalars elsewhere belong to nested values or to a
        // line that is not an object.
        if (depth_ != 1) return true;
        const bool integer = v.kind == Value::Integer;
        const bool number = integer || v.kind == Value::Float;
        const auto text = [&](std::string& out) {
            if (v.kind == Value::Text) out = std::move(*v.text);
        };
        switch (key_) {
            case Field::Format:
                // format_ is set by an integer only, so "format":"1" does not make the line a
                // record.
                if (integer) {
                    r_.format = v.integer;
                    format_ = true;
                }
                break;
            case Field::EndedAt: text(r_.ended_at); break;
            case Field::Length: if (number) r_.length_s = v.number; break;
            case Field::Mode: text(r_.game_mode); break;
            case Field::Map: if (integer) r_.map = v.integer; break;
            case Field::Player: text(r_.player); break;
            case Field::Champion: text(r_.champion); break;
            case Field::Role: text(r_.role); break;
            case Field::Result:
                // An unlisted word, perhaps from a newer format, reads as Unknown.
                if (v.kind == Value::Text) r_.result = result_from_key(*v.text).value_or(MatchResult::Unknown);
                break;
            case Field::Cs: if (integer) r_.cs = v.integer; break;
            case Field::CsSource: text(r_.cs_source); break;
            case Field::Cs10: if (integer) r_.cs_at_10 = v.integer; break;
            case Field::Cs15: if (integer) r_.cs_at_15 = v.integer; break;
            case Field::Cs20: if (integer) r_.cs_at_20 = v.integer; break;
            case Field::CsPerMin: if (number) r_.cs_per_min = v.number; break;
            case Field::Best: if (number) r_.best_cs_per_min = v.number; break;
            case Field::Kills: if (integer) r_.kills = v.integer; break;
            case Field::Deaths: if (integer) r_.deaths = v.integer; break;
            case Field::Assists: if (integer) r_.assists = v.integer; break;
            case Field::Opponent: text(r_.opponent_champion); break;
            case Field::OpponentRate: if (number) r_.opponent_cs_per_min = v.number; break;
            case Field::ScreenShare: if (number) r_.screen_share = v.number; break;
            // The curve's points arrive through the array events; a plain value under this key is
            // ignored.
            case Field::Curve:
            case Field::Other: break;
        }
        return true;
    }

    Record& r_;
    // Objects and arrays now open, both kinds counted together.
    int depth_ = 0;
    bool object_ = false;
    bool format_ = false;
    Field key_ = Field::Other;
    bool in_curve_ = false;
    Point point_;
};

// The line without the value of its "curve" key, which holds numbers and brackets only in the
// lines this program writes. Nothing when that is not what is there (then the whole line is read).
std::optional<std::string> without_curve(std::string_view line) {
    constexpr std::string_view kKey = "\"curve\":[";
    const auto at = line.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    int depth = 0;
    // Starts on the key's own "[", so the depth is 1 after the first step and returns to 0 at the
    // bracket that closes the curve. {"cs":3,"curve":[[0.5,3]],"map":11} becomes
    // {"cs":3,"curve":[],"map":11}.
    for (std::size_t i = at + kKey.size() - 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth == 0) {
                std::string out;
                out.reserve(line.size());
                out.append(line.substr(0, at + kKey.size() - 1));
                out += "[]";
                out.append(line.substr(i + 1));
                return out;
            }
        } else if (c == '"' || c == '{') {
            // Brackets inside a string would upset the count, so a quote or an object gives up the
            // shortcut.
            return std::nullopt;
        }
    }
    return std::nullopt;  // cut short: the whole line tells what it is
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
    // Unset optionals get no key at all, so they read back as unset and not as 0.
    if (r.map) j["map"] = *r.map;
    if (r.cs_at_10) j["cs_10"] = *r.cs_at_10;
    if (r.cs_at_15) j["cs_15"] = *r.cs_at_15;
    if (r.cs_at_20) j["cs_20"] = *r.cs_at_20;
    if (!r.opponent_champion.empty()) j["opponent_champion"] = r.opponent_champion;
    if (r.opponent_cs_per_min) j["opponent_cs_per_min"] = *r.opponent_cs_per_min;
    if (r.screen_share) j["screen_share"] = *r.screen_share;
    json curve = json::array();
    // The [minute, cs] order is what RecordReader expects of a point.
    for (const auto& p : r.curve) curve.push_back(json::array({p.minute, p.cs}));
    j["curve"] = std::move(curve);
    // Text from the game client may not be valid UTF-8; it is kept with U+FFFD for such bytes
    // rather than failing the record.
    std::string line = j.dump(-1, ' ', false, json::error_handler_t::replace);
    // dump escapes line breaks inside strings, so this is the one "\n" in the text and the record
    // stays on a single line.
    line += '\n';
    return line;
}

// looks_ours starts as a guess from the first two characters and is corrected once the parse has
// settled what the line is.
ParsedLine parse_line(std::string_view line, bool with_curve) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParsedLine out;
    out.looks_ours = line.starts_with(kRecordStart);
    // Declared out here because `text` may view it until the parse is over.
    std::optional<std::string> shorter;
    if (!with_curve && out.looks_ours) shorter = without_curve(line);
    const std::string_view text = shorter ? std::string_view(*shorter) : line;

    // Filled locally and moved out only after the checks, so a half-read record never reaches the
    // caller.
    Record r;
    RecordReader reader(r);
    if (!json::sax_parse(text.begin(), text.end(), &reader)) {
        // The guess stands here: {"cs":12 counts as ours, cut short, while a line of plain prose
        // does not.
        out.value = NotJson{};
        return out;
    }
    // Valid JSON without an integer format of at least 1, such as {"a":1}, is foreign even though
    // it begins like a record, so the guess is withdrawn.
    if (!reader.top_level_object() || !reader.has_format() || r.format < 1) {
        out.value = NotARecord{};
        out.looks_ours = false;
        return out;
    }
    out.value = std::move(r);
    // Also covers a record with other spacing, such as { "format": 1 }, which the first guess
    // turns down.
    out.looks_ours = true;
    return out;
}

}  // namespace lanewatch::history
