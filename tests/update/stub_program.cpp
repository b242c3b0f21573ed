// A stand-in for a released program in the updater's tests. Asked for --version, it answers
// as its file's trailer (its last "\n#" line) says: "#version=1.4.0" names that version,
// "#hang" hangs, "#crash" dies, "#cwd" names its working directory. A test appends the trailer to a copy, as a release would carry another version.

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "--version") return 2;
    std::string bytes;
    if (std::FILE* self = std::fopen(argv[0], "rb")) {
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, self)) > 0) bytes.append(buffer, n);
        std::fclose(self);
    }
    // The trailer is the file's last "\n#" line (the texts compared below are in the
    // program itself too, but before it).
    const auto at = bytes.rfind("\n#");
    if (at == std::string::npos) return 1;
    std::string trailer = bytes.substr(at + 2);
    trailer = trailer.substr(0, trailer.find('\n'));
    if (trailer == "hang") std::this_thread::sleep_for(std::chrono::seconds(60));
    if (trailer == "crash") std::abort();
    if (trailer == "cwd") {
        std::printf("lanewatch %s\n", std::filesystem::current_path().string().c_str());
        return 0;
    }
    if (!trailer.starts_with("version=")) return 1;
    std::printf("lanewatch %s\n", trailer.substr(8).c_str());
    return 0;
}
