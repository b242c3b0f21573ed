#include "update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <fstream>
#include <memory>

#include <fmt/format.h>

namespace lanewatch::update {
namespace {

// libarchive reads through these callbacks so that the file is opened by a path type that
// carries any name the system allows (wide names on Windows).
struct Source {
    std::ifstream file;
    std::array<char, 64 * 1024> buffer{};
};

la_ssize_t read_cb(struct archive*, void* user, const void** data) {
    auto& s = *static_cast<Source*>(user);
    s.file.read(s.buffer.data(), static_cast<std::streamsize>(s.buffer.size()));
    const std::streamsize n = s.file.gcount();
    if (n == 0 && s.file.bad()) return -1;
    *data = s.buffer.data();
    return static_cast<la_ssize_t>(n);
}

la_int64_t seek_cb(struct archive*, void* user, la_int64_t offset, int whence) {
    auto& s = *static_cast<Source*>(user);
    s.file.clear();
    const auto dir = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    s.file.seekg(offset, dir);
    if (!s.file) return ARCHIVE_FATAL;
    return static_cast<la_int64_t>(s.file.tellg());
}

la_int64_t skip_cb(struct archive* a, void* user, la_int64_t request) {
    auto& s = *static_cast<Source*>(user);
    const auto before = s.file.tellg();
    if (seek_cb(a, user, request, SEEK_CUR) < 0) return 0;
    return static_cast<la_int64_t>(s.file.tellg() - before);
}

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

bool is_drive_letter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::optional<std::string> unsafe_entry_path(std::string_view path) {
    if (path.empty()) return "an empty name";
    if (path.find('\\') != std::string_view::npos) return "a backslash";
    if (path.front() == '/') return "an absolute path";
    if (is_drive_letter(path)) return "a drive letter";
    for (std::string_view rest = path; !rest.empty();) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return "a parent-directory step";
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return std::nullopt;
}

bool is_root_entry(std::string_view path, std::string_view bin_name) {
    if (path.starts_with("./")) path.remove_prefix(2);
    return path == bin_name;
}

std::expected<std::uint64_t, UpdateFailure> extract_executable(const std::filesystem::path& archive,
                                                               std::string_view archive_name, AssetKind kind,
                                                               std::string_view bin_name, std::uint64_t max_bytes,
                                                               platform::NewFile& out) {
    auto failed = [&](std::string what) {
        return std::unexpected(UpdateFailure{FailureKind::Other, fmt::format("Cannot unpack {}: {}", archive_name, what)});
    };
    Source source;
    source.file.open(archive, std::ios::binary);
    if (!source.file) return failed("the downloaded file cannot be read");

    std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
    if (!a) return failed("out of memory");
    if (kind == AssetKind::Zip) {
        archive_read_support_format_zip(a.get());
    } else {
        archive_read_support_filter_gzip(a.get());
        archive_read_support_format_tar(a.get());
    }
    archive_read_set_read_callback(a.get(), &read_cb);
    archive_read_set_seek_callback(a.get(), &seek_cb);
    archive_read_set_skip_callback(a.get(), &skip_cb);
    archive_read_set_callback_data(a.get(), &source);
    if (archive_read_open1(a.get()) != ARCHIVE_OK) return failed(archive_error_string(a.get()) ? archive_error_string(a.get()) : "not an archive");

    std::uint64_t written = 0;
    bool found = false;
    while (true) {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            const char* why = archive_error_string(a.get());
            return failed(why != nullptr ? why : "damaged archive");
        }
        const char* raw = archive_entry_pathname_utf8(entry);
        if (raw == nullptr) raw = archive_entry_pathname(entry);
        if (raw == nullptr) return failed("it holds an entry whose name cannot be read");
        const std::string_view path(raw);
        if (auto unsafe = unsafe_entry_path(path)) {
            return failed(fmt::format("the entry \"{}\" has {}", path, *unsafe));
        }
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) != nullptr || type == AE_IFLNK) {
            return failed(fmt::format("the entry \"{}\" is a link", path));
        }
        if (type != AE_IFREG && type != AE_IFDIR) {
            return failed(fmt::format("the entry \"{}\" is a device or special file", path));
        }
        if (type != AE_IFREG || !is_root_entry(path, bin_name)) {
            archive_read_data_skip(a.get());
            continue;
        }
        if (found) return failed(fmt::format("it holds {} more than once", bin_name));
        found = true;
        if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > max_bytes) {
            return failed(fmt::format("{} is larger than the limit of {} bytes", bin_name, max_bytes));
        }
        while (true) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int d = archive_read_data_block(a.get(), &block, &size, &offset);
            if (d == ARCHIVE_EOF) break;
            if (d != ARCHIVE_OK && d != ARCHIVE_WARN) {
                const char* why = archive_error_string(a.get());
                return failed(why != nullptr ? why : "damaged archive");
            }
            // Sparse tar entries leave holes; an executable is never sparse.
            if (static_cast<std::uint64_t>(offset) != written) return failed(fmt::format("{} is stored sparse", bin_name));
            if (size > max_bytes - written) {
                return failed(fmt::format("{} is larger than the limit of {} bytes", bin_name, max_bytes));
            }
            if (auto w = out.write({static_cast<const char*>(block), size}); !w) {
                return std::unexpected(io_failure(fmt::format("cannot write {}", path_text(out.path())), w.error()));
            }
            written += size;
        }
    }
    if (!found) return failed(fmt::format("it has no {} at its root", bin_name));
    return written;
}

}  // namespace lanewatch::update
