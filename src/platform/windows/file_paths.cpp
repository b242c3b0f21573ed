#include "platform/file_paths.hpp"

#include <windows.h>

#include <cwchar>
#include <string>

namespace lanewatch::platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    std::wstring wide_mode;
    for (const char* c = mode; *c; ++c) wide_mode += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return ::_wfopen(path.c_str(), wide_mode.c_str());
}

namespace {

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
    if (ansi == CP_UTF8) return path_to_utf8(path);
    if (auto spelled = narrow(wide, ansi, true)) return spelled;
    // A name outside the ANSI code page (a Cyrillic user name on a Western system): the short
    // form is ASCII wherever the volume keeps short names.
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring short_form(size, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), short_form.data(), size);
    if (got == 0 || got >= size) return std::nullopt;
    short_form.resize(got);
    if (!plain_ascii(short_form)) return std::nullopt;
    return narrow(short_form, CP_ACP, false);
}

}  // namespace lanewatch::platform
