// Reading a call from outside: long arrays of small objects (headers of a
// publish, many filters) against arrays of numbers of the same count. Both
// must grow linearly with the count.

#include <benchmark/benchmark.h>

#include <string>

#include "json_input.h"

namespace {

std::string array_text(std::size_t count, bool objects)
{
    std::string text = "{\"id\":1,\"args\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += objects ? "{\"key\":\"k\",\"value\":\"v\"}" : "1";
    }
    return text + "]}";
}

void parse_array(benchmark::State& state, bool objects)
{
    auto text = array_text(static_cast<std::size_t>(state.range(0)), objects);
    for (auto _ : state)
        benchmark::DoNotOptimize(ovrel::parse_json_input(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

void json_input_objects(benchmark::State& state) { parse_array(state, true); }
void json_input_numbers(benchmark::State& state) { parse_array(state, false); }

}

BENCHMARK(json_input_objects)->Arg(10'000)->Arg(80'000)->Arg(640'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(json_input_numbers)->Arg(10'000)->Arg(80'000)->Arg(640'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
