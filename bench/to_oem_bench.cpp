// to_oem's throughput beside what a user would reach for instead, glibc's
// iconv, and beside memcpy, the limit of any byte-for-byte translation.

#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <iconv.h>

#include "console_text.h"

namespace {

// Windows-1251 text of the given size: the program's first heading and
// decimal digits, over and over.
std::string mixed_text(std::size_t size)
{
    const std::string piece =
        "\xC8\xF1\xF5\xEE\xE4\xED\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA x1: 0 1 2 3 ";
    std::string text;
    while (text.size() < size) {
        text += piece;
    }
    text.resize(size);
    return text;
}

void count_bytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void to_oem_text(benchmark::State& state)
{
    const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string oem = to_oem(text);
        benchmark::DoNotOptimize(oem.data());
    }
    count_bytes(state);
}

// One converter for the whole run and one output buffer, as a careful user
// of iconv would keep them.
void iconv_text(benchmark::State& state)
{
    std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
    std::vector<char> oem(text.size());
    iconv_t cd = iconv_open("CP866", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr): iconv's own
        state.SkipWithError("iconv has no CP1251 to CP866");
        return;
    }
    for (auto _ : state) {
        char* in = text.data();
        char* out = oem.data();
        std::size_t in_left = text.size();
        std::size_t out_left = oem.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv failed");
            break;
        }
        benchmark::DoNotOptimize(oem.data());
    }
    iconv_close(cd);
    count_bytes(state);
}

void memcpy_text(benchmark::State& state)
{
    const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
    std::vector<char> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    count_bytes(state);
}

} // namespace

BENCHMARK(to_oem_text)->Arg(32)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(iconv_text)->Arg(32)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(memcpy_text)->Arg(32)->Arg(4 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
