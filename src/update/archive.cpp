#include "update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <fmt/format.h>

namespace lanewatch::update {
namespace {

// libarchive reads through these callbacks from the downloaded file's own held handle: the
// file verified is the file unpacked, whatever happened to its name.
struct Source {
    const platform::NewFile* file = nullptr;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    bool failed = false;
    std::array<char, 64 * 1024> buffer{};

    // Reads the next buffer: the bytes read, 0 at the end, -1 on a failure.
    la_ssize_t read() {
        auto n = file->read_at(position, buffer);
        if (!n) {
            failed = true;
            return -1;
        }
        position += *n;
        return static_cast<la_ssize_t>(*n);
    }
};

la_ssize_t read_cb(struct archive*, void* user, const void** data) {
    auto& s = *static_cast<Source*>(user);
    *data = s.buffer.data();
    return s.read();
}

la_int64_t seek_cb(struct archive*, void* user, la_int64_t offset, int whence) {
    auto& s = *static_cast<Source*>(user);
    const auto base = static_cast<la_int64_t>(whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.position : s.size);
    const la_int64_t to = base + offset;
    if (to < 0) return ARCHIVE_FATAL;
    s.position = static_cast<std::uint64_t>(to);
    return to;
}

la_int64_t skip_cb(struct archive* a, void* user, la_int64_t request) {
    auto& s = *static_cast<Source*>(user);
    const std::uint64_t before = s.position;
    if (seek_cb(a, user, request, SEEK_CUR) < 0) return 0;
    return static_cast<la_int64_t>(s.position - before);
}

// The gzip layer of a .tar.gz, unpacked here rather than by libarchive, which neither
// checks the gzip trailer's CRC and length nor bounds what it unpacks: every unpacked byte
// passes through here and counts against the archive's cap, skipped entries included, and
// the stream must end with a matching trailer.
struct Gunzip {
    Source raw;
    z_stream z{};
    bool open = false;
    bool ended = false;  // the last member's trailer was read and matched
    std::uint64_t unpacked = 0;
    std::uint64_t cap = 0;
    std::string failure;  // why the stream stopped
    std::array<char, 64 * 1024> out{};

    Gunzip() {
        // 16 + 15: a gzip header and trailer around a deflate stream with the largest window.
        open = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK;
    }
    ~Gunzip() {
        if (open) inflateEnd(&z);
    }
    Gunzip(const Gunzip&) = delete;
    Gunzip& operator=(const Gunzip&) = delete;

    bool refill() {
        const la_ssize_t n = raw.read();
        if (n < 0) return false;
        z.next_in = reinterpret_cast<Bytef*>(raw.buffer.data());
        z.avail_in = static_cast<uInt>(n);
        return true;
    }

    // Up to one buffer of unpacked bytes: 0 at the end of the stream, -1 on a failure.
    la_ssize_t next(const void** data) {
        if (!failure.empty()) return -1;
        while (!ended) {
            if (z.avail_in == 0) {
                if (!refill()) return fail("the downloaded file cannot be read");
                if (z.avail_in == 0) return fail("the gzip stream is cut short");
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            const std::size_t n = out.size() - z.avail_out;
            if (r == Z_STREAM_END) {
                // Another gzip member may follow (concatenated files are one stream).
                if (!more_input()) {
                    ended = true;
                } else if (inflateReset(&z) != Z_OK) {
                    return fail("the gzip stream is damaged");
                }
            } else if (r != Z_OK && r != Z_BUF_ERROR) {
                return fail(r == Z_DATA_ERROR && z.msg != nullptr ? std::string("the gzip stream is damaged (") + z.msg + ")"
                                                                  : std::string("the gzip stream is damaged"));
            }
            if (n > cap - std::min(cap, unpacked)) {
                return fail(fmt::format("it unpacks to more than the limit of {} bytes", cap));
            }
            unpacked += n;
            if (n > 0) {
                *data = out.data();
                return static_cast<la_ssize_t>(n);
            }
        }
        return 0;
    }

    // After a member's end: whether another member follows. Zero bytes after the last one
    // are padding (an archive writer fills its last block so) and end the stream.
    bool more_input() {
        while (true) {
            while (z.avail_in > 0 && *z.next_in == 0) {
                ++z.next_in;
                --z.avail_in;
            }
            if (z.avail_in > 0) return true;
            if (!refill()) return true;  // a read error is reported by the next call
            if (z.avail_in == 0) return false;
        }
    }

    la_ssize_t fail(std::string why) {
        failure = std::move(why);
        return -1;
    }
};

la_ssize_t gunzip_cb(struct archive*, void* user, const void** data) { return static_cast<Gunzip*>(user)->next(data); }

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

Result<std::uint64_t> extract_executable(const platform::NewFile& archive, std::uint64_t archive_size,
                                         std::string_view archive_name, AssetKind kind, std::string_view bin_name,
                                         std::uint64_t max_bytes, platform::NewFile& out) {
    auto failed = [&](std::string what, std::source_location where = std::source_location::current()) {
        return fail(fmt::format("Cannot unpack {}: {}", archive_name, what), where);
    };
    // Zip: read by seeking, so skipped entries are never unpacked. Tar: behind the checked
    // gzip layer, read straight through.
    Source zip_source;
    Gunzip gunzip;
    gunzip.cap = max_bytes;
    for (Source* source : {&zip_source, &gunzip.raw}) {
        source->file = &archive;
        source->size = archive_size;
    }
    if (kind != AssetKind::Zip && !gunzip.open) return failed("out of memory");

    std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
    if (!a) return failed("out of memory");
    if (kind == AssetKind::Zip) {
        archive_read_support_format_zip(a.get());
        archive_read_set_read_callback(a.get(), &read_cb);
        archive_read_set_seek_callback(a.get(), &seek_cb);
        archive_read_set_skip_callback(a.get(), &skip_cb);
        archive_read_set_callback_data(a.get(), &zip_source);
    } else {
        archive_read_support_format_tar(a.get());
        archive_read_set_read_callback(a.get(), &gunzip_cb);
        archive_read_set_callback_data(a.get(), &gunzip);
    }
    // The gzip layer's own reason outranks libarchive's account of the read that failed.
    auto why = [&](const char* fallback) -> std::string {
        if (!gunzip.failure.empty()) return gunzip.failure;
        if (zip_source.failed || gunzip.raw.failed) return "the downloaded file cannot be read";
        const char* text = archive_error_string(a.get());
        return text != nullptr ? text : fallback;
    };
    if (archive_read_open1(a.get()) != ARCHIVE_OK) return failed(why("not an archive"));

    std::uint64_t written = 0;
    bool found = false;
    while (true) {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return failed(why("damaged archive"));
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
            if (archive_read_data_skip(a.get()) != ARCHIVE_OK) return failed(why("damaged archive"));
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
            // A warning here is a checksum that does not match (zip's CRC): a failure.
            if (d != ARCHIVE_OK) return failed(why("damaged archive"));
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
    if (kind != AssetKind::Zip) {
        // What follows the tar's end (its padding) must still unpack, and the gzip trailer
        // match, for the executable taken from it to be the one that was packed.
        const void* rest = nullptr;
        la_ssize_t n = 0;
        while ((n = gunzip.next(&rest)) > 0) {
        }
        if (n < 0) return failed(gunzip.failure);
    }
    return written;
}

}  // namespace lanewatch::update
