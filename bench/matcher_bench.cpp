// Micro-benchmarks of the scan's matcher, the report line and a whole scan.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/block_matcher.h"
#include "engine/file_scan.h"
#include "engine/named_scan.h"
#include "engine/report.h"
#include "engine/search_state.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace {

using sifter::Bytes;

std::string randomText(std::size_t size, std::uint32_t seed) {
    static const std::string words[] = {"the ",   "of ",    "and ",   "a ",      "to ",
                                        "in ",    "is ",    "file ",  "search ", "block ",
                                        "Total ", "with ",  "for ",   "report ", "line\r\n",
                                        "data, ", "value ", "(x) = ", "12345 ",  "DOS "};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) text += words[random() % std::size(words)];
    text.resize(size);
    return text;
}

// Every tenth block of the text holds the needle.
std::string withNeedles(std::string text, const std::string& needle, std::size_t everyBlocks) {
    for (std::size_t at = 20; at + needle.size() < text.size(); at += everyBlocks * 70) {
        text.replace(at, needle.size(), needle);
    }
    return text;
}

void BM_UpperCaseBlock(benchmark::State& bench) {
    const Bytes block = randomText(70, 1);
    for (auto _ : bench) benchmark::DoNotOptimize(sifter::upperCase(block));
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * 70);
}
BENCHMARK(BM_UpperCaseBlock);

void BM_FindAndCountInBlock(benchmark::State& bench) {
    const Bytes block = sifter::upperCase(withNeedles(randomText(70, 2), "needle", 1));
    const Bytes pattern = "NEEDLE";
    for (auto _ : bench) {
        benchmark::DoNotOptimize(sifter::findText(1, block, pattern));
        benchmark::DoNotOptimize(sifter::countText(block, pattern));
    }
}
BENCHMARK(BM_FindAndCountInBlock);

// The whole-chunk matcher over 64 KiB: arg 0 a rare needle, arg 1 every tenth block, arg 2 a
// pattern made of common letters.
void BM_NextMatchingBlock(benchmark::State& bench) {
    const std::size_t size = 936 * 70;
    std::string chunk;
    Bytes pattern;
    switch (bench.range(0)) {
        case 0:
            chunk = randomText(size, 3);
            pattern = "NEEDLE";
            break;
        case 1:
            chunk = withNeedles(randomText(size, 4), "Needle", 10);
            pattern = "NEEDLE";
            break;
        default:
            chunk = randomText(size, 5);
            pattern = "THE END";
            break;
    }
    sifter::BlockMatcher matcher;
    sifter::prepareMatcher(matcher, pattern, sifter::textform::kDefault);
    std::int64_t blocks = 0;
    for (auto _ : bench) {
        for (std::size_t at = sifter::nextMatch(matcher, chunk.data(), size, 0).block; at < size;
             at = sifter::nextMatch(matcher, chunk.data(), size, at + 70).block) {
            ++blocks;
        }
    }
    benchmark::DoNotOptimize(blocks);
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * size));
}
BENCHMARK(BM_NextMatchingBlock)->Arg(0)->Arg(1)->Arg(2);

// The same over text without a match, for a non-ASCII pattern in some of its byte forms: arg 1
// the code page's bytes alone, 3 with UTF-8 (the default), 15 all four forms.
void BM_NextMatchingBlockInForms(benchmark::State& bench) {
    const std::size_t size = 936 * 70;
    const std::string chunk = randomText(size, 3);
    sifter::BlockMatcher matcher;
    sifter::prepareMatcher(matcher, "M\x9ALLER", static_cast<unsigned>(bench.range(0)));
    std::int64_t blocks = 0;
    for (auto _ : bench) {
        for (std::size_t at = sifter::nextMatch(matcher, chunk.data(), size, 0).block; at < size;
             at = sifter::nextMatch(matcher, chunk.data(), size, at + 70).block) {
            ++blocks;
        }
    }
    benchmark::DoNotOptimize(blocks);
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * size));
}
BENCHMARK(BM_NextMatchingBlockInForms)->Arg(1)->Arg(3)->Arg(15);

// One report line on the screen (hidden), with two highlighted occurrences.
void BM_ReportLine(benchmark::State& bench) {
    dos::testing::startForTests();
    sifter::state = sifter::SearchState{};
    sifter::state.searchText = "AB";
    const Bytes block = "xxABxx" + randomText(58, 6) + "xxabxx";
    Bytes text;
    for (auto _ : bench) {
        text = block;
        const Bytes upper = sifter::upperCase(block);
        sifter::reportBlock(
            text, upper,
            sifter::PieceMatch{
                true, sifter::findText(1, upper, "AB"), sifter::countText(upper, "AB"), {}});
    }
}
BENCHMARK(BM_ReportLine);

// A whole scan of a 64 MiB file, screen off, copy file on: arg 0 rare matches, arg 1 every
// tenth block. Includes the one key poll per block.
void BM_ScanFile(benchmark::State& bench) {
    const std::size_t size = std::size_t{64} << 20;
    auto directory = std::filesystem::temp_directory_path() / "sifter-bench";
    std::filesystem::create_directories(directory);
    {
        std::string text = randomText(size, 7);
        if (bench.range(0) == 1) text = withNeedles(std::move(text), "needle", 10);
        std::ofstream(directory / "BIG.TXT", std::ios::binary) << text;
    }
    dos::testing::startForTests();
    dos::testing::mapDrive('C', directory.string());
    sifter::state = sifter::SearchState{};
    sifter::state.searchText = "NEEDLE";
    sifter::state.displayOff = true;
    sifter::state.copyFileOn = true;
    for (auto _ : bench) {
        dos::openWrite(sifter::state.copyStream, "C:\\OUT.TXT");
        sifter::scanNamedFile("C:\\BIG.TXT");
        dos::close(sifter::state.copyStream);
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * size));
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ScanFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
