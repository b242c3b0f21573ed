/*
 * Converts file names and command-line arguments between UTF-8 and the UTF-16 Windows uses.
 * Arguments keep a lone surrogate as three bytes, and path_from_utf8 accepts that spelling, so an
 * ill-formed name typed by the user still turns back into its path. path_to_utf8 is strict and
 * fails on such a name, while path_display replaces what it cannot spell. For callers that need a
 * narrow path, c_library_path tries the active code page first and the short name second.
 */
#include "platform/file_paths.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "platform/windows/system_text.hpp"
#include "support/text.hpp"

namespace lanewatch::platform {

namespace {

// UTF-16 as UTF-8, a lone surrogate spelled as UTF-8 spells any other code point below
// U+10000 (three bytes from 0xED), so every name NTFS can hold has a spelling.
std::string utf8_keeping_surrogates(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        // A high surrogate is joined only when a low one follows: 0xD83D 0xDE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Any other unit, a high surrogate at the end included,
        // passes through as its own code point.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        }
        append_utf8(out, cp);
    }
    return out;
}

// A lone surrogate as utf8_keeping_surrogates spells it (0xED, 0xA0 to 0xBF, a continuation
// byte), which well-formed UTF-8 leaves out.
std::optional<char32_t> spelled_surrogate(std::string_view text) {
    if (text.size() < 3) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (lead != 0xED || (second & 0xE0) != 0xA0 || (third & 0xC0) != 0x80) return std::nullopt;
    // The masks above leave only 0xD800 to 0xDFFF: 0xED 0xA0 0x80 gives 0xD000 | 0x800 | 0 =
    // 0xD800.
    return static_cast<char32_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F));
}

// The reverse: well-formed UTF-8, lone surrogates spelled so included; nothing for anything
// else (stray or missing continuation bytes, overlong forms, beyond U+10FFFF, NUL).
std::optional<std::wstring> utf16_keeping_surrogates(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    while (!text.empty()) {
        // Refused because Win32 calls take null-terminated paths, so the name would be cut short
        // there.
        if (text.front() == '\0') return std::nullopt;
        const Utf8Step step = first_utf8_step(text);
        std::optional<char32_t> cp = step.code_point;
        std::size_t used = step.bytes.size();
        if (!cp) {
            cp = spelled_surrogate(text);
            used = 3;
        }
        if (!cp) return std::nullopt;
        if (*cp >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((*cp - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((*cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(*cp);
        }
        text.remove_prefix(used);
    }
    return out;
}

}  // namespace

Result<std::filesystem::path> path_from_utf8(std::string_view text) {
    auto wide = utf16_keeping_surrogates(text);
    if (!wide) return fail("not a valid file name: " + replace_invalid_utf8(text));
    return std::filesystem::path(std::move(*wide));
}

Result<std::string> path_to_utf8(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // WideCharToMultiByte fails on a length of zero, so an empty path is answered here.
    if (wide.empty()) return std::string();
    // The first call only measures. The flag makes a lone surrogate an error, where the default
    // would quietly put U+FFFD in its place and name a different file.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return fail("not a valid file name: " + path_display(path));
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// A lone surrogate becomes U+FFFD.
std::string path_display(const std::filesystem::path& path) { return windows::to_utf8(path.native()); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    // The wide command line is read because argv has already been through a narrow code page,
    // which can lose characters; argv serves only if the split fails. The result is one block, so
    // a single LocalFree releases every string.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(utf8_keeping_surrogates(wide[i]));
    LocalFree(wide);
    return out;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::wstring wide_mode;
    for (const char* c = mode; *c; ++c) wide_mode += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return ::_wfopen(path.c_str(), wide_mode.c_str());
}

namespace {

// With `exact`, gives nothing if a character has no true equivalent in the code page: best-fit
// lookalikes are turned off and `lossy` reports any default character used. Without it,
// substitutions go unnoticed.
std::optional<std::string> narrow(const std::wstring& wide, UINT code_page, bool exact) {
    if (wide.empty()) return std::string();
    BOOL lossy = FALSE;
    const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL* lossy_out = exact ? &lossy : nullptr;
    const int size = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, lossy_out);
    if (size <= 0 || lossy) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                        lossy_out);
    if (lossy) return std::nullopt;
    return out;
}

bool plain_ascii(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> c_library_path(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const UINT ansi = GetACP();
    // Handled apart from narrow(), since WideCharToMultiByte rejects the best-fit flag and the
    // lossy report for UTF-8.
    if (ansi == CP_UTF8) {
        auto text = path_to_utf8(path);
        if (!text) return std::nullopt;
        return std::move(*text);
    }
    if (auto spelled = narrow(wide, ansi, true)) return spelled;
    // A name outside the ANSI code page (a Cyrillic user name on a Western system): the short
    // form is ASCII wherever the volume keeps short names.
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    // Also the outcome for a file that does not exist yet, which has no short form to look up.
    if (size == 0) return std::nullopt;
    std::wstring short_form(size, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), short_form.data(), size);
    // `size` counts the terminating null and a successful `got` does not, so `got >= size` means
    // the path grew between the two calls.
    if (got == 0 || got >= size) return std::nullopt;
    short_form.resize(got);
    // A volume without short names can return the long name unchanged, which this turns away. Pure
    // ASCII then narrows without loss, hence the inexact call.
    if (!plain_ascii(short_form)) return std::nullopt;
    return narrow(short_form, CP_ACP, false);
}

}  // namespace lanewatch::platform
