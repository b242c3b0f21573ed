#include "config/file_config.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <toml++/toml.h>
#include <utf8proc.h>

#include "platform/file_paths.hpp"
#include "platform/known_folders.hpp"

namespace lanewatch {
namespace {

bool valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t offset = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (offset < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + offset, size - offset, &cp);
        if (n <= 0) return false;
        offset += n;
    }
    return true;
}

std::string os_error_text(int code) { return std::generic_category().message(code); }

}  // namespace

std::optional<std::filesystem::path> config_file_path() {
    auto roaming = platform::roaming_config_dir();
    if (!roaming) return std::nullopt;
    return *roaming / "lanewatch" / "config.toml";
}

FileConfig parse_file_config(std::string_view text) {
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error&) {
        return {};
    }

    FileConfig config;
    bool wrong_type = false;
    auto text_key = [&](std::string_view key, std::optional<std::string>& out) {
        const toml::node* node = table.get(key);
        if (!node) return;
        if (const auto* s = node->as_string()) {
            out = s->get();
        } else {
            wrong_type = true;
        }
    };
    text_key("url", config.url);
    text_key("region", config.region);
    if (const toml::node* node = table.get("poll_interval")) {
        const auto* i = node->as_integer();
        if (i && i->get() >= 0) {
            config.poll_interval = static_cast<std::uint64_t>(i->get());
        } else {
            wrong_type = true;
        }
    }
    if (const toml::node* node = table.get("update_check")) {
        if (const auto* b = node->as_boolean()) {
            config.update_check = b->get();
        } else {
            wrong_type = true;
        }
    }
    if (wrong_type) return {};
    return config;
}

Result<FileConfig> read_file_config(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return FileConfig{};

    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_file(path, "rb"), &std::fclose);
    if (!file) {
        return std::unexpected(Error(os_error_text(errno)).caused_by("reading " + platform::path_display(path)));
    }
    std::string text;
    char chunk[8192];
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, n);
        if (n < sizeof chunk) {
            if (std::ferror(file.get())) {
                return std::unexpected(Error(os_error_text(errno ? errno : EIO)).caused_by("reading " + platform::path_display(path)));
            }
            break;
        }
    }
    if (!valid_utf8(text)) {
        return std::unexpected(Error("stream did not contain valid UTF-8").caused_by("reading " + platform::path_display(path)));
    }
    return parse_file_config(text);
}

}  // namespace lanewatch
