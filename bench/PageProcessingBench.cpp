// Page-processing micro-benchmark: one thread page (bench/pages, GBK, 30
// posts) loaded from its file through the engine (decoding, parse, DOM) and
// processed by the page processor into a saved HTML file, and into a text
// file, against the parse of the same bytes alone as the floor. Prints the
// ratio of each to the floor at the end; the goal is at most 2.
//
//   skarrow_page_bench [Google Benchmark flags]

#include "config/CGrabConfig.h"
#include "parse/COmbrelParse.h"
#include "platform/com/Com.h"
#include "platform/dom/BenchSupport.h"
#include "platform/files/Files.h"
#include "platform/mshtml/Mshtml.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What every case shares: the page, a save folder and the engine's factory.
class Bench {
public:
    static Bench& Get()
    {
        static Bench bench;
        return bench;
    }

    const std::string& bytes() const { return m_bytes; }
    const std::string& pagePath() const { return m_pagePath; }
    const fs::path& saveDir() const { return m_saveDir; }
    IClassFactory* factory() const { return m_factory; }

    ~Bench()
    {
        if (m_factory != nullptr)
            m_factory->Release();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

private:
    Bench()
    {
        char pattern[] = "/tmp/skarrow-page-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_root = pattern;
        m_saveDir = m_root / "out";
        fs::create_directories(m_saveDir);
        m_bytes = ReadBytes(fs::path(SKARROW_BENCH_PAGES) / "thread-page.html");
        // The page is loaded from a copy in the temporary folder (ASCII path,
        // so the same text in ANSI).
        m_pagePath = (m_root / "thread-page.html").string();
        std::ofstream(m_pagePath, std::ios::binary) << m_bytes;
        HRESULT hr = CoGetClassObject(CLSID_HTMLDocument, CLSCTX_INPROC_SERVER, nullptr,
                                      IID_IClassFactory, reinterpret_cast<void**>(&m_factory));
        if (FAILED(hr) || m_factory == nullptr)
            throw std::runtime_error("no HTML document factory");
    }

    fs::path m_root;
    fs::path m_saveDir;
    std::string m_bytes;
    std::string m_pagePath;
    IClassFactory* m_factory = nullptr;
};

CGrabConfig MakeConfig(bool text, bool filters)
{
    CGrabConfig config;
    config.m_strSaveDir = platform::FromPosixPath(Bench::Get().saveDir().string()).c_str();
    config.m_bOnlyLz = filters;
    config.m_bDwImage = true;     // pictures listed and pointed at local copies
    config.m_bLocalStyle = false; // copying the stylesheets is no page processing
    config.m_bOnlyText = text;
    config.m_bCreateDir = false;
    config.m_bSkipWithoutLz = false;
    config.m_bWordsFilter = filters;
    config.m_nMinText = filters ? 20 : 0;
    return config;
}

// One page through the engine and the page processor, as the crawl thread
// drives it; a fresh processor each time, so every iteration writes the
// same file name again.
void ProcessOnce(CGrabConfig& config, benchmark::State& state)
{
    Bench& bench = Bench::Get();
    COmbrelParse* parser = new COmbrelParse;
    parser->m_pConfig = &config;
    // The page is a later page of its thread. With only the starter's posts
    // wanted, the task is taken as under way with the starter known (ANSI),
    // so that the page is written rather than detoured from.
    const bool underWay = config.m_bOnlyLz != FALSE;
    if (underWay)
        parser->m_strStarter = "听雨轩";
    HtmlLoadRequest request{bench.factory(), bench.pagePath().c_str(), underWay ? "0" : "1"};
    if (FAILED(parser->CreateDocument(request)))
        state.SkipWithError("CreateDocument failed");
    parser->Run();
    if (!parser->DocumentProcessed() || parser->m_nResult != 0 || parser->m_strOutPath.IsEmpty())
        state.SkipWithError("the page was not processed");
    parser->ReleaseDocument();
    parser->m_arrPictures.RemoveAll();
    const std::string written = platform::ToPosixPath(parser->m_strOutPath.GetString());
    parser->m_pConfig = nullptr;
    parser->Release();
    // A crawl writes new files: the next iteration must not truncate and
    // rewrite this one (the file system treats a rewrite differently).
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(written, ignored);
    state.ResumeTiming();
}

void BM_ParseOnly(benchmark::State& state)
{
    const std::string& bytes = Bench::Get().bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ParseOnlyForBenchmark(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_PageToHtmlFile(benchmark::State& state)
{
    CGrabConfig config = MakeConfig(false, false);
    for (auto _ : state)
        ProcessOnce(config, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bench::Get().bytes().size()));
}

void BM_PageToTextFile(benchmark::State& state)
{
    CGrabConfig config = MakeConfig(true, false);
    for (auto _ : state)
        ProcessOnce(config, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bench::Get().bytes().size()));
}

void BM_PageToHtmlFileWithFilters(benchmark::State& state)
{
    CGrabConfig config = MakeConfig(false, true);
    for (auto _ : state)
        ProcessOnce(config, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bench::Get().bytes().size()));
}

// The loads run partly on the engine's fetch thread: every case is measured
// in wall time and in the CPU time of the whole process.
BENCHMARK(BM_ParseOnly)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToHtmlFile)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToTextFile)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToHtmlFileWithFilters)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// The console report, remembering each case's time per iteration (of the
// median when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median")
                continue;
            if (!aggregate && m_fromMedian.count(name) != 0)
                continue;
            m_times[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (aggregate)
                m_fromMedian[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The goal is judged on CPU time, the work done, which other load on
    // the machine disturbs least; wall time, which also holds the waits for
    // the fetch thread, is shown beside it.
    void PrintRatios() const
    {
        auto floor = m_times.find("BM_ParseOnly");
        if (floor == m_times.end() || floor->second.wall <= 0 || floor->second.cpu <= 0)
            return;
        std::printf("\nAgainst the parse alone (%.1f us wall, %.1f us CPU):\n", floor->second.wall,
                    floor->second.cpu);
        for (const auto& [name, time] : m_times) {
            if (name == "BM_ParseOnly")
                continue;
            const double cpu = time.cpu / floor->second.cpu;
            const double wall = time.wall / floor->second.wall;
            std::printf("  %-30s CPU %5.2f x (goal <= 2.00: %s), wall %5.2f x\n", name.c_str(), cpu,
                        cpu <= 2.0 ? "met" : "MISSED", wall);
        }
    }

private:
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> m_times;
    std::map<std::string, bool> m_fromMedian;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
