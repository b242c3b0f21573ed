/*
 * Checks the color and theme words a user typed and lists the ones accepted. Both settings go
 * through one_of() and listed() with their own word array, so a word added to an array is accepted
 * and listed at once. The arrays must stay in lower case, because the typed text is lowered before
 * it is compared.
 */
#include "config/display.hpp"

#include <array>

namespace lanewatch {
namespace {

constexpr std::array<std::string_view, 3> kColorChoices{"auto", "always", "never"};
constexpr std::array<std::string_view, 3> kThemes{"default", "colorblind", "mono"};

// ASCII only: every word of these lists is.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

template <std::size_t N>
Result<std::string> one_of(const std::array<std::string_view, N>& words, std::string_view text, std::string_view what) {
    const std::string lower = lower_ascii(text);
    for (std::string_view word : words) {
        // Returns the list's spelling, so "MONO" gives "mono".
        if (lower == word) return std::string(word);
    }
    // The message quotes the text as typed, not the lowered copy.
    return fail(std::string(what) + std::string(text));
}

template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& words) {
    std::string out;
    for (std::string_view word : words) out += (out.empty() ? "" : ", ") + std::string(word);
    return out + " (in any case)";
}

}  // namespace

Result<std::string> normalize_color(std::string_view text) { return one_of(kColorChoices, text, "Unknown color choice: "); }
std::string color_choices() { return listed(kColorChoices); }

Result<std::string> normalize_theme(std::string_view text) { return one_of(kThemes, text, "Unknown theme: "); }
std::string theme_choices() { return listed(kThemes); }

}  // namespace lanewatch
