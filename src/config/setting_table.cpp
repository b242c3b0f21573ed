/*
 * Holds the rules for turning text into a setting's value and back into words, and a build-time
 * check of the table. Functions that take a row visit its member pointer for the type alone, so
 * the kind of the member in Settings decides how text is read and described. Text that does not
 * fit gives nothing, and the caller words the message.
 */
#include "config/setting_table.hpp"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace lanewatch {

namespace {

// Compares each pair of rows once. Empty options and variables are left out, since several rows
// have none and would otherwise clash.
consteval bool names_are_unique() {
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        for (std::size_t j = i + 1; j < SETTING_COUNT; ++j) {
            if (SETTINGS[i].name == SETTINGS[j].name || SETTINGS[i].field == SETTINGS[j].field) return false;
            if (!SETTINGS[i].option.name.empty() && SETTINGS[i].option.name == SETTINGS[j].option.name) return false;
            if (!SETTINGS[i].env.empty() && SETTINGS[i].env == SETTINGS[j].env) return false;
        }
    }
    return true;
}
static_assert(names_are_unique(), "two settings share a member, a name, an option or a variable");

}  // namespace

bool SettingsLayer::empty() const {
    // A value of false, 0 or empty text still counts as given.
    return std::ranges::none_of(values_, [](const auto& value) { return value.has_value(); });
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Checked by hand so that a second sign, a space or a minus is refused: "+5" is 5, but "++5"
    // and "+" are nothing.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too large: 18446744073709551616 is one past the limit and gives
    // nothing.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> parse_switch(std::string_view text) {
    std::string lower;
    // Lowers ASCII letters only, without regard to the locale.
    for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
    return std::nullopt;
}

std::optional<SettingValue> parse_setting(const SettingRow& row, std::string_view text) {
    return std::visit(
        [&]<class T>(T Settings::*) -> std::optional<SettingValue> {
            if constexpr (std::is_same_v<T, std::string>) {
                // Text always succeeds here; whether it is a known region or theme is left to the
                // row's normalize after the merge.
                return std::string(text);
            } else if constexpr (std::is_same_v<T, bool>) {
                if (auto on = parse_switch(text)) return *on;
                return std::nullopt;
            } else {
                if (auto count = parse_count(text)) return *count;
                return std::nullopt;
            }
        },
        row.field);
}

KindWords kind_words(const SettingRow& row) {
    return std::visit(
        []<class T>(T Settings::*) -> KindWords {
            if constexpr (std::is_same_v<T, std::string>) return {"a string", "text"};
            else if constexpr (std::is_same_v<T, bool>) return {"true or false", "true or false"};
            else return {"a non-negative integer", "a whole number, 0 or more"};
        },
        row.field);
}

std::string setting_text(const SettingValue& value) {
    return std::visit(
        []<class T>(const T& v) -> std::string {
            if constexpr (std::is_same_v<T, std::string>) return v;
            else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
            else return std::to_string(v);
        },
        value);
}

}  // namespace lanewatch
