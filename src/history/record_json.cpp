#include "history/record_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace lanewatch::history {

namespace {

using json = nlohmann::json;

// A line this program wrote starts with this: dump() writes no spaces.
constexpr std::string_view kRecordStart = "{\"";

// How a field is kept: `Text` is always written, `TextIfAny` only when not empty; optional
// values only when present.
struct Text { std::string Record::*member; };
struct TextIfAny { std::string Record::*member; };
struct Integer { std::int64_t Record::*member; };
struct Number { double Record::*member; };
struct OptionalInteger { std::optional<std::int64_t> Record::*member; };
struct OptionalNumber { std::optional<double> Record::*member; };
struct ResultKey {};  // MatchResult, by its key
struct Curve {};    // [[minute, cs], ...]
using Member = std::variant<Text, TextIfAny, Integer, Number, OptionalInteger, OptionalNumber, ResultKey, Curve>;

struct Field {
    std::string_view key;
    Member member;
};

// Every field of a record in the file: the writer and the reader both go by this table, so a
// new field is one line here (and its member in Record). In the order of the lines (the
// writer's keys come sorted), so the reader finds each next key at its first look.
const Field kFields[] = {
    {"api_cs_10", OptionalInteger{&Record::api_cs_at_10}},
    {"api_cs_15", OptionalInteger{&Record::api_cs_at_15}},
    {"assists", Integer{&Record::assists}},
    {"best_cs_per_min", Number{&Record::best_cs_per_min}},
    {"champion", Text{&Record::champion}},
    {"cs", Integer{&Record::cs}},
    {"cs_10", OptionalInteger{&Record::cs_at_10}},
    {"cs_15", OptionalInteger{&Record::cs_at_15}},
    {"cs_20", OptionalInteger{&Record::cs_at_20}},
    {"cs_per_min", Number{&Record::cs_per_min}},
    {"cs_source", Text{&Record::cs_source}},
    {"curve", Curve{}},
    {"deaths", Integer{&Record::deaths}},
    {"ended_at", Text{&Record::ended_at}},
    {"format", Integer{&Record::format}},
    {"game_mode", Text{&Record::game_mode}},
    {"kills", Integer{&Record::kills}},
    {"length_s", Number{&Record::length_s}},
    {"map", OptionalInteger{&Record::map}},
    {"max_10", OptionalInteger{&Record::max_at_10}},
    {"max_15", OptionalInteger{&Record::max_at_15}},
    {"max_20", OptionalInteger{&Record::max_at_20}},
    {"minions_at_s", OptionalNumber{&Record::first_wave_s}},
    {"opponent_api_cs_10", OptionalInteger{&Record::opponent_cs_at_10}},
    {"opponent_api_cs_15", OptionalInteger{&Record::opponent_cs_at_15}},
    {"opponent_champion", TextIfAny{&Record::opponent_champion}},
    {"opponent_cs_per_min", OptionalNumber{&Record::opponent_cs_per_min}},
    {"player", Text{&Record::player}},
    {"result", ResultKey{}},
    {"role", Text{&Record::role}},
    {"screen_share", OptionalNumber{&Record::screen_share}},
    {"started_at", TextIfAny{&Record::started_at}},
    {"watched_from_s", OptionalNumber{&Record::watched_from_s}},
};
constexpr int kNoField = -1;

// The field named `key`, looked for from `hint` on (the one after the last found).
int field_of(std::string_view key, std::size_t hint) {
    constexpr std::size_t count = std::size(kFields);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = (hint + n) % count;
        if (kFields[i].key == key) return static_cast<int>(i);
    }
    return kNoField;
}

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

    bool null() override { return value(Value{}); }
    bool boolean(bool) override { return value(Value{}); }
    bool number_integer(number_integer_t v) override { return value(Value{Value::Integer, v, static_cast<double>(v)}); }
    bool number_unsigned(number_unsigned_t v) override {
        const bool fits = v <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
        return value(Value{fits ? Value::Integer : Value::Float, fits ? static_cast<std::int64_t>(v) : 0,
                           static_cast<double>(v)});
    }
    bool number_float(number_float_t v, const string_t&) override { return value(Value{Value::Float, 0, v}); }
    bool string(string_t& v) override {
        Value text{Value::Text};
        text.text = &v;
        return value(text);
    }
    bool binary(binary_t&) override { return value(Value{}); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) object_ = true;
        ++depth_;
        return true;
    }
    bool key(string_t& k) override {
        if (depth_ == 1) {
            field_ = field_of(k, next_);
            if (field_ != kNoField) next_ = static_cast<std::size_t>(field_) + 1;
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        if (depth_ == 2 && field_ != kNoField && std::holds_alternative<Curve>(kFields[field_].member)) {
            in_curve_ = true;
        }
        if (depth_ == 3 && in_curve_) point_ = {};
        return true;
    }
    bool end_array() override {
        if (depth_ == 3 && in_curve_ && point_.count == 2 && point_.cs_is_integer) {
            r_.curve.push_back(CurvePoint{point_.minute, point_.cs});
        }
        if (depth_ == 2) in_curve_ = false;
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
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

    bool value(const Value& v) {
        if (depth_ == 3 && in_curve_) {
            if (point_.count == 0 && v.kind != Value::None && v.kind != Value::Text) point_.minute = v.number;
            if (point_.count == 1) {
                point_.cs_is_integer = v.kind == Value::Integer;
                point_.cs = v.integer;
            }
            ++point_.count;
            return true;
        }
        if (depth_ != 1 || field_ == kNoField) return true;
        const bool integer = v.kind == Value::Integer;
        const bool number = integer || v.kind == Value::Float;
        const bool text = v.kind == Value::Text;
        std::visit(
            [&]<class F>(const F& f) {
                if constexpr (std::is_same_v<F, Text> || std::is_same_v<F, TextIfAny>) {
                    if (text) r_.*f.member = std::move(*v.text);
                } else if constexpr (std::is_same_v<F, Integer>) {
                    if (!integer) return;
                    r_.*f.member = v.integer;
                    if (f.member == &Record::format) format_ = true;
                } else if constexpr (std::is_same_v<F, OptionalInteger>) {
                    if (integer) r_.*f.member = v.integer;
                } else if constexpr (std::is_same_v<F, Number> || std::is_same_v<F, OptionalNumber>) {
                    if (number) r_.*f.member = v.number;
                } else if constexpr (std::is_same_v<F, ResultKey>) {
                    if (text) r_.result = result_from_key(*v.text).value_or(MatchResult::Unknown);
                }
            },
            kFields[field_].member);
        return true;
    }

    Record& r_;
    int depth_ = 0;
    bool object_ = false;
    bool format_ = false;
    int field_ = kNoField;
    std::size_t next_ = 0;  // where the next key is likely in kFields
    bool in_curve_ = false;
    Point point_;
};

// Drives `reader` over the lines this program writes without the general parser, whose
// lexer is most of the cost of reading a long history: one object without spaces, its values
// numbers, strings of printable ASCII without escapes, and arrays of those. Anything else (a
// name with other characters, an escape, a nested object, a literal, damage) gives false
// before any callback has run, and the general parser reads the line instead, so what is
// read is the same either way.
class PlainLineScanner {
public:
    explicit PlainLineScanner(std::string_view text) : text_(text) {}

    // Whether the whole line is of that form; the tokens are checked before `reader` hears of them.
    bool check() {
        at_ = 0;
        depth_ = 0;
        return object(nullptr) && at_ == text_.size();
    }
    void run(RecordReader& reader) {
        at_ = 0;
        depth_ = 0;
        object(&reader);
    }

private:
    bool object(RecordReader* reader) {
        if (!take('{')) return false;
        if (reader != nullptr) reader->start_object(0);
        if (!take('}')) {
            do {
                std::string_view key;
                if (!string(key) || !take(':')) return false;
                if (reader != nullptr) {
                    std::string k(key);
                    reader->key(k);
                }
                if (!value(reader)) return false;
            } while (take(','));
            if (!take('}')) return false;
        }
        if (reader != nullptr) reader->end_object();
        return true;
    }

    bool value(RecordReader* reader) {
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') {
            std::string_view text;
            if (!string(text)) return false;
            if (reader != nullptr) {
                std::string v(text);
                reader->string(v);
            }
            return true;
        }
        if (c == '[') {
            // The curve's points are the deepest this program writes; deeper is left to the
            // general parser, which needs no stack for it.
            if (++depth_ > kMaxArrayDepth) return false;
            ++at_;
            if (reader != nullptr) reader->start_array(0);
            if (!take(']')) {
                do {
                    if (!value(reader)) return false;
                } while (take(','));
                if (!take(']')) return false;
            }
            if (reader != nullptr) reader->end_array();
            --depth_;
            return true;
        }
        return number(reader);
    }

    // A JSON string of printable ASCII without escapes.
    bool string(std::string_view& out) {
        if (!take('"')) return false;
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                out = text_.substr(start, at_ - start);
                ++at_;
                return true;
            }
            if (c < 0x20 || c >= 0x7f || c == '\\') return false;
            ++at_;
        }
        return false;
    }

    // JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; an integer within int64, or
    // a finite float.
    bool number(RecordReader* reader) {
        const std::size_t start = at_;
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        bool integer = true;
        if (take('.')) {
            integer = false;
            if (!digits()) return false;
        }
        if (take('e') || take('E')) {
            integer = false;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        if (integer) {
            std::int64_t v = 0;
            const auto [end, error] = std::from_chars(first, last, v);
            if (error != std::errc() || end != last) return false;  // beyond int64: the general parser's rules
            if (reader != nullptr) reader->number_integer(v);
            return true;
        }
        double v = 0.0;
        const auto [end, error] = std::from_chars(first, last, v);
        if (error != std::errc() || end != last || !std::isfinite(v)) return false;
        if (reader != nullptr) {
            std::string token(first, last);
            reader->number_float(v, token);
        }
        return true;
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    static constexpr int kMaxArrayDepth = 2;
    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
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
    json j = json::object();
    for (const Field& field : kFields) {
        json& out = j[std::string(field.key)];
        std::visit(
            [&]<class F>(const F& f) {
                if constexpr (std::is_same_v<F, Text> || std::is_same_v<F, Integer> || std::is_same_v<F, Number>) {
                    out = r.*f.member;
                } else if constexpr (std::is_same_v<F, TextIfAny>) {
                    if (!(r.*f.member).empty()) out = r.*f.member;
                } else if constexpr (std::is_same_v<F, OptionalInteger> || std::is_same_v<F, OptionalNumber>) {
                    if (r.*f.member) out = *(r.*f.member);
                } else if constexpr (std::is_same_v<F, ResultKey>) {
                    out = result_key(r.result);
                } else {
                    out = json::array();
                    for (const auto& p : r.curve) out.push_back(json::array({p.minute, p.cs}));
                }
            },
            field.member);
        if (out.is_null()) j.erase(std::string(field.key));
    }
    // Text from the game client may not be valid UTF-8; it is kept with U+FFFD for such bytes
    // rather than failing the record.
    std::string line = j.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    return line;
}

ParsedLine parse_line(std::string_view line, bool with_curve) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParsedLine out;
    out.looks_ours = line.starts_with(kRecordStart);
    std::optional<std::string> shorter;
    if (!with_curve && out.looks_ours) shorter = without_curve(line);
    const std::string_view text = shorter ? std::string_view(*shorter) : line;

    Record r;
    RecordReader reader(r);
    PlainLineScanner plain(text);
    if (out.looks_ours && plain.check()) {
        plain.run(reader);
    } else if (!json::sax_parse(text.begin(), text.end(), &reader)) {
        out.value = NotJson{};
        return out;
    }
    if (!reader.top_level_object() || !reader.has_format() || r.format < 1) {
        out.value = NotARecord{};
        out.looks_ours = false;
        return out;
    }
    out.value = std::move(r);
    out.looks_ours = true;
    return out;
}

}  // namespace lanewatch::history
