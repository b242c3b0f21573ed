// Runs inputs through a fuzz target without a fuzzing engine: the target's seed corpus (so
// every build replays it as a regression test) and any files or folders given as arguments.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The path as UTF-8 for messages; a path's own characters are wide on Windows.
std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The regular files under `path` (itself if it is one), in a stable order.
bool collect(const fs::path& path, std::vector<fs::path>& out) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        out.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, ec)) {
        std::fprintf(stderr, "no such file or folder: %s\n", shown(path).c_str());
        return false;
    }
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
        if (entry.is_regular_file()) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return !ec;
}

bool run_one(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", shown(path).c_str());
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = std::move(buffer).str();
    // An allocation of exactly the input's size, so AddressSanitizer sees any read past it.
    auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::fprintf(stderr, "%s\n", shown(path).c_str());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    bool ok = true;
#ifdef LANEWATCH_FUZZ_CORPUS
    ok = collect(LANEWATCH_FUZZ_CORPUS, inputs) && ok;
#endif
    for (int i = 1; i < argc; ++i) ok = collect(argv[i], inputs) && ok;
    for (const auto& path : inputs) ok = run_one(path) && ok;
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return ok && !inputs.empty() ? 0 : 1;
}
