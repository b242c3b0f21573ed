// The match history file: read in pieces of any size, with and without curves; every record
// read writes back as a line that reads as the same record.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "history/reader.hpp"
#include "history/record_json.hpp"

namespace history = lanewatch::history;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const history::HistoryFile whole = history::read_history_text(text);

    // Where the pieces of a read end does not matter.
    history::HistoryReader pieces;
    const std::size_t cut = size == 0 ? 0 : data[0] % size;
    pieces.feed(text.substr(0, cut));
    pieces.feed(text.substr(cut));
    const history::HistoryFile split = std::move(pieces).finish();
    FUZZ_CHECK(split.records == whole.records && split.skipped == whole.skipped &&
               split.foreign_line == whole.foreign_line && split.newer == whole.newer &&
               split.repeats == whole.repeats);

    // Leaving the curves out changes nothing else.
    const history::HistoryFile bare = history::read_history_text(text, /*with_curve=*/false);
    FUZZ_CHECK(bare.records.size() == whole.records.size() && bare.skipped == whole.skipped &&
               bare.foreign_line == whole.foreign_line);
    for (std::size_t i = 0; i < bare.records.size(); ++i) {
        history::Record r = whole.records[i];
        const bool curve_cut = bare.records[i].curve.empty();
        if (curve_cut) r.curve.clear();
        FUZZ_CHECK(bare.records[i] == r);
    }

    for (const history::Record& r : whole.records) {
        const std::string line = history::to_line(r);
        FUZZ_CHECK(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
        const history::ParsedLine again = history::parse_line(std::string_view(line).substr(0, line.size() - 1));
        const auto* back = std::get_if<history::Record>(&again.value);
        FUZZ_CHECK(back != nullptr && *back == r);
    }
    return 0;
}
