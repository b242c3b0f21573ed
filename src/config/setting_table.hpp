#pragma once
// Every setting, declared once. A row says where a setting may be given (an option, an
// environment variable, a key of the configuration file) and how its merged value is checked;
// the member of Settings it fills gives its kind and its default. The command line's options,
// the file's known keys, the merge, its trace and --check-config are all made from this table,
// so a new setting is its member and its row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "config/display.hpp"
#include "config/region.hpp"
#include "config/settings.hpp"
#include "support/error.hpp"

namespace lanewatch {

// The member a setting fills. Its type is the setting's kind: text, a count (digits, 0 to
// 2^64 - 1) or a switch (true or false). The file's value must have the matching TOML type.
using SettingField = std::variant<std::string Settings::*, std::uint64_t Settings::*, bool Settings::*>;
using SettingValue = std::variant<std::string, std::uint64_t, bool>;

// How the command line gives a setting: "--url URL" takes a value; a flag ("--no-history")
// gives `flag_value`.
struct SettingOption {
    std::string_view name{};        // empty: no option
    std::string_view value_name{};  // empty: a flag
    bool flag_value = true;
    std::string_view help{};
};

struct SettingRow {
    std::string_view name{};  // the file's key and the check's row
    SettingField field{};
    SettingOption option{};
    std::string_view env{};       // the environment variable that stands in for an absent option; empty: none
    bool file_key = true;       // whether the configuration file may set it
    // A variable of a convention other programs share (NO_COLOR) that, set and not empty,
    // gives `convention_value` where neither the command line, LANEWATCH_… nor the file do.
    std::string_view convention_env{};
    std::string_view convention_value{};
    // Turns the merged text into the one the program uses, or names why it cannot (the region),
    // and the values it takes, for --check-config to list when it fails.
    Result<std::string> (*normalize)(std::string_view) = nullptr;
    std::string (*choices)() = nullptr;
};

inline constexpr SettingRow SETTINGS[] = {
    {.name = "url", .field = &Settings::url, .option = {.name = "--url", .value_name = "URL", .help = "The summoner-data service for ranks and parties"}, .env = "LANEWATCH_URL"},
    {.name = "region", .field = &Settings::region, .option = {.name = "--region", .value_name = "REGION", .help = "Your account's region"},
     .env = "LANEWATCH_REGION", .normalize = normalize_region, .choices = region_choices},
    {.name = "poll_interval", .field = &Settings::poll_interval,
     .option = {.name = "--poll-interval", .value_name = "POLL_INTERVAL", .help = "Seconds between reads of the game client (0: no pause)"}, .env = "LANEWATCH_POLL_INTERVAL"},
    {.name = "update_check", .field = &Settings::update_check,
     .option = {.name = "--no-update-check", .flag_value = false, .help = "Skip the startup check for a newer release"}},
    {.name = "history", .field = &Settings::history,
     .option = {.name = "--no-history", .flag_value = false, .help = "Do not record this run's matches in the match history"},
     .env = "LANEWATCH_HISTORY"},
    {.name = "match_panel", .field = &Settings::match_panel},
    {.name = "guides", .field = &Settings::guides, .env = "LANEWATCH_GUIDES"},
    {.name = "color", .field = &Settings::color,
     .option = {.name = "--color", .value_name = "WHEN", .help = "Colour on the screen: auto (as the terminal can), always or never; a non-empty NO_COLOR means never"},
     .env = "LANEWATCH_COLOR", .convention_env = "NO_COLOR", .convention_value = "never", .normalize = normalize_color,
     .choices = color_choices},
    {.name = "theme", .field = &Settings::theme,
     .option = {.name = "--theme", .value_name = "THEME",
                .help = "Colours: default, colorblind (a palette told apart by every eye) or mono (no colour)"},
     .env = "LANEWATCH_THEME", .normalize = normalize_theme, .choices = theme_choices},
    {.name = "debug_ocr", .field = &Settings::debug_ocr, .option = {.name = "--debug-ocr", .help = "Save screenshots of each CS reading in the temporary folder, for a bug report"}, .file_key = false},
};
inline constexpr std::size_t SETTING_COUNT = std::size(SETTINGS);

// The row of a member of Settings; SETTING_COUNT for a member without one (`file`).
template <class T>
constexpr std::size_t setting_index(T Settings::*field) {
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        // Not get_if: the sanitizers' null check on its pointer is no constant expression.
        const SettingField& f = SETTINGS[i].field;
        if (std::holds_alternative<T Settings::*>(f) && std::get<T Settings::*>(f) == field) return i;
    }
    return SETTING_COUNT;
}

// The row of `Field`, which must have one: a member forgotten in the table fails to build.
template <auto Field>
inline constexpr std::size_t setting_row = [] {
    constexpr std::size_t i = setting_index(Field);
    static_assert(i < SETTING_COUNT, "this member of Settings has no row in SETTINGS");
    return i;
}();

// The type of the member `Field` points to.
template <auto Field>
using setting_type = std::remove_cvref_t<decltype(std::declval<Settings&>().*Field)>;

// Where an effective setting came from, strongest first.
enum class SettingSource : std::uint8_t { CommandLine, Environment, File, Convention, Default };

// What one source gives (the command line, the environment or the file); a setting it does
// not give is absent.
class SettingsLayer {
public:
    // layer.get<&Settings::region>()
    template <auto Field>
    std::optional<setting_type<Field>> get() const {
        const auto& value = values_[setting_row<Field>];
        if (!value) return std::nullopt;
        return std::get<setting_type<Field>>(*value);
    }
    template <auto Field, class V>
    void set(V&& value) {
        values_[setting_row<Field>] = SettingValue(std::in_place_type<setting_type<Field>>, std::forward<V>(value));
    }
    const std::optional<SettingValue>& operator[](std::size_t row) const { return values_[row]; }
    std::optional<SettingValue>& operator[](std::size_t row) { return values_[row]; }
    bool empty() const;

private:
    std::array<std::optional<SettingValue>, SETTING_COUNT> values_{};
};

// Decimal digits with an optional leading "+", 0 to 2^64 - 1; anything else is nothing.
std::optional<std::uint64_t> parse_count(std::string_view text);

// "true"/"false", "1"/"0", "yes"/"no", "on"/"off" in any case; anything else is nothing.
std::optional<bool> parse_switch(std::string_view text);

// A row's value from text (an option's value or an environment variable), or nothing when
// the text is not one of its kind.
std::optional<SettingValue> parse_setting(const SettingRow& row, std::string_view text);

// What a row's value must be, in messages: in the file, as a TOML type ("a non-negative
// integer"), and in text, an option's or a variable's ("a whole number, 0 or more").
struct KindWords {
    std::string_view toml;
    std::string_view text;
};
KindWords kind_words(const SettingRow& row);

// The value as --check-config shows it: text as is, a count in digits, a switch as true or false.
std::string setting_text(const SettingValue& value);

}  // namespace lanewatch
