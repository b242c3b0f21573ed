#pragma once
// A throw-away certificate for the demo game client's HTTPS endpoint, like the game's own
// self-signed one: made at start, written into a private temporary folder.

#include <filesystem>
#include <optional>
#include <string>

namespace lanewatch::demo {

struct CertFiles {
    std::filesystem::path dir;  // removed by remove_cert_files
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
};

// An EC P-256 key and a self-signed certificate for 127.0.0.1 / localhost, valid for a year.
// On failure, `error` says why.
std::optional<CertFiles> make_cert_files(std::string& error);

void remove_cert_files(const CertFiles& files);

}  // namespace lanewatch::demo
