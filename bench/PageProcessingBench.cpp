// Page-processing micro-benchmark: one thread page (bench/pages, GBK, 30
// posts) taken from its bytes through the page pipeline (decoding, parse,
// DOM, the forum reader, the page writer) into a saved HTML file, and into a
// text file, against the parse of the same bytes alone as the floor. Prints the
// ratio of each to the floor at the end; the goal is at most 2.
//
//   skarrow_page_bench [Google Benchmark flags]

#include "core/forum/GbkRules.h"
#include "core/forum/ReadPage.h"
#include "core/save/PageWriter.h"
#include "core/settings/CGrabConfig.h"
#include "platform/codec/HtmlCharsetSniffer.h"
#include "platform/dom/BenchSupport.h"
#include "platform/dom/DomBuilder.h"
#include "platform/files/Files.h"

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

// What every case shares: the page and a save folder.
class Bench {
public:
    static Bench& Get()
    {
        static Bench bench;
        return bench;
    }

    const std::string& bytes() const { return m_bytes; }
    const fs::path& saveDir() const { return m_saveDir; }

    ~Bench()
    {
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
    }

    fs::path m_root;
    fs::path m_saveDir;
    std::string m_bytes;
};

CGrabConfig MakeConfig(bool text, bool filters)
{
    CGrabConfig config;
    config.m_strSaveDir = Bench::Get().saveDir().string().c_str();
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

// One page through the pipeline as the walk drives it; a fresh writer each
// time, so every iteration writes the same file name again.
void ProcessOnce(CGrabConfig& config, benchmark::State& state)
{
    Bench& bench = Bench::Get();
    std::string charset;
    DomTree tree(DomBuilder::Parse(HtmlCharsetSniffer::Decode(bench.bytes(), "", &charset)),
                 u"http://bbs.ombrel.example/thread/5120-2.shtml");
    PageWriter writer(config);
    const forum::ReadSettings settings = writer.ReadSettings();
    // The page is a later page of its thread. With only the starter's posts
    // wanted, the task is taken as under way with the starter known.
    forum::ReadContext context;
    if (config.m_bOnlyLz)
        context.starter = forum::gbk::Bytes(u"听雨轩");
    const forum::ForumPage page = forum::ReadPage(tree, settings, context);
    const SavedPage saved = writer.Write(page, page.nav.current.value_or(1), true);
    if (saved.result != 0 || saved.path.empty())
        state.SkipWithError("the page was not saved");
    const std::string written = platform::ToPosixPath(saved.path.c_str());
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

// Every case is measured in wall time and in the CPU time of the whole
// process.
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
    // the machine disturbs least; wall time is shown beside it.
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
