// Cost of turning one Live Client Data API answer into a LiveState: one parse of the body
// into the JSON tree, then the typed reading and conversion over that tree. Bodies are
// pretty-printed with four-space indentation, as the demo game client serves them.

#include <string>
#include <variant>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "demo_match.hpp"
#include "live_client/convert.hpp"
#include "live_client/fetch.hpp"

namespace {

using json = nlohmann::json;

// A finished demo match whose event list is repeated (later in time) until the answer, as
// the demo game client serves it, is at least `target_bytes` long.
std::string answer_of_size(std::size_t target_bytes) {
    const lanewatch::demo::DemoMatch match({.seed = 2999, .length_seconds = 1800});
    json doc = match.answer(1800.0);
    const json original = doc["events"]["Events"];
    json& list = doc["events"]["Events"];
    std::string body = doc.dump(4);
    for (int round = 1; body.size() < target_bytes; ++round) {
        for (json event : original) {
            event["EventTime"] = event["EventTime"].get<double>() + 1800.0 * round;
            event["EventID"] = list.size();
            list.push_back(std::move(event));
            if (list.size() % 4 == 0 && doc.dump(4).size() >= target_bytes) break;
        }
        body = doc.dump(4);
    }
    return body;
}

void parse_and_convert(benchmark::State& state) {
    const std::string body = answer_of_size(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        auto outcome = lanewatch::live_outcome_from_body(body);
        if (!std::holds_alternative<lanewatch::fetch::Live>(outcome)) state.SkipWithError("answer did not convert");
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}

// The parse alone: the body into the JSON tree.
void parse_only(benchmark::State& state) {
    const std::string body = answer_of_size(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        auto doc = json::parse(body, nullptr, false);
        benchmark::DoNotOptimize(doc);
    }
}

void convert_only(benchmark::State& state) {
    const json doc = json::parse(answer_of_size(static_cast<std::size_t>(state.range(0)) * 1024));
    for (auto _ : state) {
        auto live = lanewatch::convert_live(doc);
        benchmark::DoNotOptimize(live);
    }
}

BENCHMARK(parse_and_convert)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(parse_only)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(convert_only)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
