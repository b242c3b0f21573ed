/*
 * Rewrites a syntax error by looking again at the one line the parser named. That line is cut out
 * of the text and split at its first =, and the two halves, views into the caller's text, go
 * through a chain of checks in which the first match wins. Some checks are chosen by phrases in
 * the parser's description; the others judge the typed value, with the setting table telling
 * whether a switch or a count belongs there. Where no check matches, the description goes back
 * unchanged.
 */
#include "config/toml_wording.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "config/setting_table.hpp"

namespace lanewatch {

namespace {

// Counts "\r" as space, so a line from a file with "\r\n" ends leaves none in the advice. Input of
// spaces alone must return early, since substr would throw on npos.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string_view line_of(std::string_view text, std::size_t line) {
    for (std::size_t n = 1; n < line; ++n) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
    return text.substr(0, text.find('\n'));
}

// "key = value" as typed: the value without a comment behind it.
struct Assignment {
    std::string_view key;
    std::string_view value;
};

std::optional<Assignment> assignment_of(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // In a line such as region "a=b" the first = lies inside the text: the key would come out as
    // region "a, so the line counts as no assignment and can still reach the check for a missing
    // =.
    if (key.empty() || key.find_first_of("\"'[") != std::string_view::npos) return std::nullopt;
    return Assignment{key, value};
}

const SettingRow* row_named(std::string_view key) {
    const auto* row = std::ranges::find_if(SETTINGS, [&](const SettingRow& r) { return r.file_key && r.name == key; });
    return row == std::end(SETTINGS) ? nullptr : row;
}

// Quotes that word processors and some keyboards put in place of the straight one.
constexpr std::array<std::string_view, 8> kCurlyQuotes = {"\u201C", "\u201D", "\u201E", "\u00AB",
                                                          "\u00BB", "\u2018", "\u2019", "\u201A"};

bool starts_with_curly_quote(std::string_view value) {
    return std::ranges::any_of(kCurlyQuotes, [&](std::string_view q) { return value.starts_with(q); });
}

std::string strip_curly_quotes(std::string_view value) {
    std::string out(value);
    for (std::string_view q : kCurlyQuotes) {
        for (auto at = out.find(q); at != std::string::npos; at = out.find(q)) out.erase(at, q.size());
    }
    return out;
}

// A value typed without quotes, or as a word where a switch or a count belongs.
std::optional<std::string> bare_value_advice(const Assignment& a) {
    // Cutting at # is harmless for a quoted value that holds one: "a#b" becomes "a, which still
    // begins with a quote and is turned away next.
    std::string_view value = trim(a.value.substr(0, a.value.find('#')));
    if (value.empty() || value.front() == '"' || value.front() == '\'' || value.front() == '[' ||
        value.front() == '{') {
        return std::nullopt;
    }
    if (starts_with_curly_quote(value)) {
        return fmt::format("text values go in straight double quotes: {} = \"{}\"", a.key, strip_curly_quotes(value));
    }
    const SettingRow* row = row_named(a.key);
    if (row && std::holds_alternative<bool Settings::*>(row->field)) {
        if (auto on = parse_switch(value)) {
            return fmt::format("a switch is true or false, in small letters: {} = {}", a.key, *on ? "true" : "false");
        }
        return fmt::format("a switch is true or false, in small letters: {} = true", a.key);
    }
    if (row && std::holds_alternative<std::uint64_t Settings::*>(row->field)) {
        // The leading digits are kept as the suggestion: 30s gives 30, while a value with none in
        // front, such as five, gets the sample 5.
        const std::string_view digits = value.substr(0, value.find_first_not_of("0123456789"));
        if (digits.empty()) return fmt::format("a number is digits only, such as: {} = 5", a.key);
        return fmt::format("a number is digits only: {} = {}", a.key, digits);
    }
    // A leading digit may begin a number or a date with some other mistake in it, so quotes are
    // not advised.
    if (value.front() >= '0' && value.front() <= '9') return std::nullopt;
    return fmt::format("text values go in quotes: {} = \"{}\"", a.key, value);
}

}  // namespace

std::string toml_error_in_words(std::string_view description, std::string_view text, std::size_t line) {
    const std::string_view typed = line_of(text, line);
    const auto a = assignment_of(typed);
    // Has to come before the look at the value: a repeated line is often well formed, and a second
    // poll_interval = 5 would otherwise be told that a number is digits only.
    if (description.find("cannot redefine existing") != std::string_view::npos) {
        if (a) return fmt::format("{} is set twice: keep one of its lines", a->key);
        return fmt::format("{} is there twice: keep one", trim(typed));
    }
    if (a) {
        if (auto advice = bare_value_advice(*a)) return *advice;
        const char quote = a->value.empty() ? '\0' : a->value.front();
        // The search starts behind the opening quote. For "euw it finds no second one, and the
        // advice adds the same kind of quote at the end.
        const bool closed = a->value.size() >= 2 && a->value.find(quote, 1) != std::string_view::npos;
        if ((quote == '"' || quote == '\'') && !closed) {
            return fmt::format("the closing quote is missing: {} = {}{}", a->key, a->value, quote);
        }
        // A TOML string in single quotes takes backslashes literally, which is why switching
        // quotes is offered as the other way out.
        if (description.find("unknown escape sequence") != std::string_view::npos) {
            return fmt::format("in double quotes a backslash starts an escape: write \\\\ for one, or use single "
                               "quotes: {} = '{}'",
                               a->key, trim(a->value).substr(1, a->value.size() >= 2 ? a->value.size() - 2 : 0));
        }
    } else if (description.find("expected '='") != std::string_view::npos) {
        // The key ends at the first space or quote, so both region "euw" and region"euw" become
        // region = "euw". A line of one bare word has no such gap and keeps the parser's text.
        const std::string_view line_text = trim(typed);
        const auto gap = line_text.find_first_of(" \t\"'");
        if (gap != std::string_view::npos) {
            return fmt::format("a key and its value are joined by =: {} = {}", line_text.substr(0, gap),
                               trim(line_text.substr(gap)));
        }
    }
    return std::string(description);
}

}  // namespace lanewatch
