// Crawl benchmark: `skarrow --grab` over a generated thread of N pages
// (about 30 posts and 3 pictures each, GBK) served on 127.0.0.1, with one
// and with four connections for pictures, against two baselines that fetch
// exactly the same page and picture addresses with the curl command-line
// tool (one invocation each, so connections are reused): one after the
// other (-K), and four at a time (--parallel --parallel-max 4). Both write
// every file to disk. The chain limit is what no crawl can beat: one round
// trip (the reply delay) per page, since a page's address is known only once
// its predecessor is read. For every thread length and reply delay it
// reports the median of several runs: wall time, CPU time per page and peak
// resident memory of the child, and the wall-time ratios.
//
//   skarrow_crawl_bench --skarrow build-f/skarrow [--curl /usr/bin/curl]
//                       [--pages 50,500] [--delays 0,20] [--runs 3]
//                       [--picture-kib 24] [--keep]
//   skarrow_crawl_bench --serve N [--delays D] [--busy-once]   (serves an N-page thread for
//                       profiling by hand until interrupted)

#include "BenchForumServer.h"
#include "MeasuredChild.h"
#include "ThreadPageGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds the command-line options. A field keeps the value shown here unless its flag is given. In
// serve mode only the first entry of delays is used.
struct Settings {
    std::string skarrow;
    std::string curl = "/usr/bin/curl";
    // Every pair of a page count and a delay becomes one cell of the report, and each cell is
    // measured runs times. For example, {50, 100, 500} with {0, 20} makes six cells.
    std::vector<int> pages = {50, 100, 500};
    std::vector<int> delays = {0, 20};
    int runs = 3;
    // Multiplied by 1024 to give the byte size of every generated picture, so 24 gives 24576
    // bytes.
    std::size_t pictureKiB = 24;
    bool keep = false;
    int serve = 0;         // pages of a thread to serve by hand; 0: run the benchmark
    bool busyOnce = false; // served by hand: every page answers 503 once first
};

// The measurements of one child run: wall and CPU time in seconds and peak resident memory in KiB,
// copied from a MeasuredChild::Result.
struct Sample {
    double wall = 0;
    double cpu = 0;
    long rssKiB = 0;
};

// All samples for one (pages, delay) pair. Each run of the loop in main pushes exactly one sample
// into each of the four vectors, so each ends with settings.runs entries.
struct Cell {
    std::vector<Sample> skarrow;  // four connections (the default)
    std::vector<Sample> skarrow1; // one connection
    std::vector<Sample> baseline; // sequential curl
    std::vector<Sample> parallel; // curl, four at a time
};

// Splits at commas and skips empty items, so "50,,500," gives {50, 500}. atoi turns an item that
// is not a number into 0 and keeps negative values as they are.
std::vector<int> ParseList(const std::string& text)
{
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty())
            values.push_back(std::atoi(item.c_str()));
    }
    return values;
}

// The value lambda consumes the following argument by advancing i. When a flag is the last
// argument it returns "", which ParseList turns into an empty list and atoi into 0. Any unknown
// argument makes the parse fail.
bool ParseArgs(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--skarrow")
            settings.skarrow = value();
        else if (arg == "--curl")
            settings.curl = value();
        else if (arg == "--pages")
            settings.pages = ParseList(value());
        else if (arg == "--delays")
            settings.delays = ParseList(value());
        else if (arg == "--runs")
            settings.runs = std::atoi(value().c_str());
        else if (arg == "--picture-kib")
            settings.pictureKiB = static_cast<std::size_t>(std::atoi(value().c_str()));
        else if (arg == "--keep")
            settings.keep = true;
        else if (arg == "--busy-once")
            settings.busyOnce = true;
        else if (arg == "--serve")
            settings.serve = std::atoi(value().c_str());
        else
            return false;
    }
    // Serve mode needs neither a program path nor curl, so the checks below are skipped.
    if (settings.serve > 0)
        return true;
    // A benchmark run needs the program path, at least one run and at least one value in each
    // list. Otherwise main prints the usage.
    return !settings.skarrow.empty() && settings.runs > 0 && !settings.pages.empty() &&
           !settings.delays.empty();
}

// Takes its argument by value, so sorting leaves the caller's samples in run order. For an even
// count it picks the upper middle value: {1, 2, 3, 4} gives index 2, which is 3. Callers always
// pass one value per run, and runs is at least 1.
template <typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The pointer to member lets one function take the median of either wall or cpu. rssKiB is a long,
// so it has its own function below.
double MedianOf(const std::vector<Sample>& samples, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(s.*field);
    return Median(values);
}

long MedianRss(const std::vector<Sample>& samples)
{
    std::vector<long> values;
    for (const Sample& s : samples)
        values.push_back(s.rssKiB);
    return Median(values);
}

// Reads the first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages. If the file
// cannot be read, the result is just the two spaces.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Truncates any earlier file and writes the bytes unchanged, so the CRLF line endings of
// config.ini reach the disk as given.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Counts regular files anywhere below dir. A missing dir gives 0. An empty extension counts every
// file. The comparison includes the dot and is case-sensitive, so ".html" matches "a.html" but not
// "a.HTML".
std::size_t CountFiles(const fs::path& dir, const std::string& extension)
{
    std::size_t n = 0;
    if (!fs::exists(dir))
        return 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // The program's own files (the picture folder's index) start with a dot.
        const bool own = entry.path().filename().string().rfind('.', 0) == 0;
        if (entry.is_regular_file() && !own &&
            (extension.empty() || entry.path().extension() == extension))
            ++n;
    }
    return n;
}

// A config.ini beside the program that saves into outDir with the defaults
// otherwise (HTML, pictures, stylesheet copies, every post) and the given
// number of connections for pictures.
void WriteConfig(const fs::path& prog, const fs::path& outDir, int connections)
{
    // Written with CRLF line endings. save_dir is the folder that CountFiles later checks, and
    // connections is the only value that changes between runs.
    std::string ini = "[general]\r\nsave_dir=" + outDir.string() +
                      "\r\nonly_lz=0\r\ndw_image=1\r\nonly_text=0\r\nmin_text=0\r\n"
                      "skip_without_lz=0\r\nwords_filter=0\r\n[advanced]\r\ncreate_dir=0\r\n"
                      "local_style=1\r\nconnections=" +
                      std::to_string(connections) + "\r\n";
    // The file goes beside the copied binary. main rewrites it before every run, so only its last
    // write counts.
    WriteFile(prog / "config.ini", ini);
}

// The program's own folder for the benchmark: a copy of the program with
// the stylesheets it ships and its config.ini.
std::string PrepareProgram(const Settings& settings, const fs::path& root, const fs::path& outDir)
{
    // Stylesheets are looked for in the same folder as the given program.
    const fs::path source(settings.skarrow);
    const fs::path prog = root / "prog";
    fs::create_directories(prog);
    // Overwriting lets the copy succeed even if the file is already there. Adding owner
    // permissions keeps the copy executable.
    fs::copy_file(source, prog / "skarrow", fs::copy_options::overwrite_existing);
    fs::permissions(prog / "skarrow", fs::perms::owner_all, fs::perm_options::add);
    // A missing stylesheet only prints a warning, and the benchmark goes on without it.
    for (const char* css : {"page4.css", "nav.css", "shangjia_css.css"}) {
        const fs::path from = source.parent_path() / css;
        if (fs::exists(from))
            fs::copy_file(from, prog / css, fs::copy_options::overwrite_existing);
        else
            std::cerr << "warning: " << from << " missing; pages are saved without it\n";
    }
    // The first config uses 4 connections. main rewrites it with 1 or 4 before each measured run
    // anyway.
    WriteConfig(prog, outDir, 4);
    return (prog / "skarrow").string();
}

// The baseline's curl configuration: every address the crawl fetches, in the
// crawl's order (a page, then its pictures), each written to its own file.
std::string CurlConfig(const ThreadPageGenerator& thread, const std::string& base,
                       const fs::path& outDir)
{
    // With "fail", curl exits non-zero on an HTTP error status, so a 404 shows up as a failed
    // baseline run instead of a saved error page.
    std::string config = "silent\nshow-error\nfail\n";
    for (int page = 1; page <= thread.options().pages; ++page) {
        // curl pairs each output with the url option in the same order, so every url line must be
        // followed by its own output line.
        config += "url = \"" + thread.PageUrl(page) + "\"\n";
        config +=
            "output = \"" + (outDir / ("page-" + std::to_string(page) + ".html")).string() + "\"\n";
        for (const std::string& picture : thread.SavedPicturePaths(page)) {
            config += "url = \"" + base + picture + "\"\n";
            // A picture is saved under image/ by the part after its last slash, so "/img/7/a.jpg"
            // becomes "image/a.jpg". With no slash, rfind returns npos, npos + 1 wraps to 0, and
            // the whole path is used.
            config += "output = \"" +
                      (outDir / "image" / picture.substr(picture.rfind('/') + 1)).string() + "\"\n";
        }
    }
    return config;
}

// Compares the two request lists as multisets. Sorting the copies ignores the order of arrival,
// which differs once pictures are fetched in parallel, while repeated paths still count. On a
// mismatch, why gets both counts and the first path that differs after sorting.
bool SameRequests(std::vector<std::string> a, std::vector<std::string> b, std::string& why)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a == b)
        return true;
    std::ostringstream text;
    text << a.size() << " requests against " << b.size();
    // The four-iterator mismatch stops at the end of the shorter list. When a is a prefix of b,
    // first equals a.end(), and the extra path from b is reported instead.
    auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (mismatch.first != a.end())
        text << ", first difference " << *mismatch.first;
    else if (mismatch.second != b.end())
        text << ", first difference " << *mismatch.second;
    why = text.str();
    return false;
}

// Maps every page path and picture path of the generated thread to its bytes and type. If a path
// repeats, the later assignment wins.
std::map<std::string, BenchForumServer::Resource> ThreadResources(const ThreadPageGenerator& thread)
{
    std::map<std::string, BenchForumServer::Resource> resources;
    for (int page = 1; page <= thread.options().pages; ++page) {
        // "Text/html": the same type, but the server library compresses
        // every reply whose type starts with "text/" for a client that
        // accepts it, and only skarrow asks; both clients must get the same
        // bytes for the same work.
        resources[thread.PagePath(page)] = {thread.Page(page), "Text/html"};
        // image/jpeg does not start with "text/", so pictures go out uncompressed to both clients.
        for (const std::string& picture : thread.SavedPicturePaths(page))
            resources[picture] = {thread.PictureBytes(picture), "image/jpeg"};
    }
    return resources;
}

// Serves one thread until the process is interrupted.
int ServeByHand(const Settings& settings)
{
    // The server is built first because the generator needs its Base(), which includes the port,
    // to write absolute addresses into the pages.
    BenchForumServer server;
    ThreadPageGenerator::Options options;
    options.pages = settings.serve;
    options.pictureBytes = settings.pictureKiB * 1024;
    const ThreadPageGenerator thread(options, server.Base());
    server.SetResources(ThreadResources(thread));
    // Only the first listed delay is used here.
    server.SetDelay(std::chrono::milliseconds(settings.delays.front()));
    server.SetBusyOnce(settings.busyOnce);
    // Prints the address of page 1 so that a client can be pointed at it by hand. The pause loop
    // never returns, so the process ends only through a signal's default action.
    std::cout << thread.PageUrl(1) << std::endl;
    for (;;)
        ::pause();
}

// snprintf takes the precision as an argument, so Fixed(0.4567, 2) gives "0.46".
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Right-aligns the text by padding it on the left. Text that is already wider is not cut, so that
// column pushes the rest of the row to the right.
std::string Pad(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

int main(int argc, char** argv)
{
    // When the first argument is MeasuredChild's launcher flag, this process runs LauncherMain and
    // returns its result instead of benchmarking.
    if (argc > 1 && std::strcmp(argv[1], MeasuredChild::kLauncherFlag) == 0)
        return MeasuredChild::LauncherMain(argc, argv);
    Settings settings;
    if (!ParseArgs(argc, argv, settings)) {
        std::cerr << "usage: skarrow_crawl_bench --skarrow PATH [--curl PATH] [--pages 50,500] "
                     "[--delays 0,20] [--runs 3] [--picture-kib 24] [--keep]\n"
                     "       skarrow_crawl_bench --serve PAGES [--delays MS] [--busy-once]\n";
        return 2;
    }
    if (settings.serve > 0)
        return ServeByHand(settings);
    // X_OK checks that curl exists and can be executed before any folder is created.
    if (::access(settings.curl.c_str(), X_OK) != 0) {
        std::cerr << "curl not found at " << settings.curl << " (install the curl package)\n";
        return 2;
    }

    // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the folder it
    // created.
    char pattern[] = "/tmp/skarrow-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::cerr << "cannot make a temporary folder\n";
        return 1;
    }
    const fs::path root(pattern);
    const fs::path skarrowOut = root / "skarrow-out";
    const fs::path curlOut = root / "curl-out";
    const fs::path work = root / "work";
    fs::create_directories(work);
    const std::string program = PrepareProgram(settings, root, skarrowOut);
    // Compared with the load average after all runs, so a busy machine can be seen in the report.
    const std::string loadBefore = LoadAverage();

    // One server serves every cell. Its resources are replaced only between thread lengths, when
    // no child is running.
    BenchForumServer server;
    const std::string base = server.Base();
    std::map<std::pair<int, int>, Cell> cells;
    bool failed = false;

    for (int pages : settings.pages) {
        ThreadPageGenerator::Options options;
        options.pages = pages;
        options.pictureBytes = settings.pictureKiB * 1024;
        const ThreadPageGenerator thread(options, base);
        server.SetResources(ThreadResources(thread));
        const fs::path curlConfig = root / ("curl-" + std::to_string(pages) + ".conf");
        WriteFile(curlConfig, CurlConfig(thread, base, curlOut));
        // Assumes every page has as many pictures as page 1. For example, 50 pages with 3 pictures
        // each expect 150 saved pictures.
        const std::size_t pictures =
            static_cast<std::size_t>(pages) * thread.SavedPicturePaths(1).size();

        for (int delay : settings.delays) {
            server.SetDelay(std::chrono::milliseconds(delay));
            Cell& cell = cells[{pages, delay}];
            for (int run = 0; run < settings.runs; ++run) {
                std::vector<std::string> skarrowRequests;
                std::cerr << "pages " << pages << ", delay " << delay << " ms, run " << run + 1
                          << "/" << settings.runs << "\n";
                // skarrow --grab, with one and with four connections
                for (int connections : {1, 4}) {
                    // Before each run the config is rewritten and the output folder is emptied, so
                    // the file counts below see only this run's files.
                    WriteConfig(fs::path(program).parent_path(), skarrowOut, connections);
                    fs::remove_all(skarrowOut);
                    fs::create_directories(skarrowOut);
                    // Discards requests from earlier runs, so the list taken right after the child
                    // ends holds only this child's requests.
                    server.TakeRequests();
                    MeasuredChild::Result s =
                        MeasuredChild::Run({program, "--grab", thread.PageUrl(1)}, work.string(),
                                           (root / "skarrow-output.txt").string());
                    std::vector<std::string> requests = server.TakeRequests();
                    const std::size_t savedPages = CountFiles(skarrowOut, ".html");
                    // Pictures are counted in the image folder whatever their extension.
                    const std::size_t savedPictures = CountFiles(skarrowOut / "image", "");
                    // Every page and the thread's index page (T_目录.html).
                    if (!s.started || s.exitStatus != 0 ||
                        savedPages != static_cast<std::size_t>(pages) + 1 ||
                        savedPictures != pictures) {
                        std::cerr << "skarrow run (" << connections << " connections) failed: exit "
                                  << s.exitStatus << ", " << savedPages << " pages and "
                                  << savedPictures << " pictures saved (see "
                                  << (root / "skarrow-output.txt") << ")\n";
                        failed = true;
                    }
                    (connections == 1 ? cell.skarrow1 : cell.skarrow)
                        .push_back({s.wallSeconds, s.cpuSeconds, s.peakRssKiB});
                    // The 4-connection run comes last in the loop, so only its request list
                    // survives to be compared with curl's.
                    skarrowRequests = std::move(requests);
                }

                // The baseline: the same addresses with curl.
                fs::remove_all(curlOut);
                // curl is not given --create-dirs, so the image folder must exist before curl
                // writes pictures into it.
                fs::create_directories(curlOut / "image");
                MeasuredChild::Result c =
                    MeasuredChild::Run({settings.curl, "-K", curlConfig.string()}, work.string(),
                                       (root / "curl-output.txt").string());
                std::vector<std::string> curlRequests = server.TakeRequests();
                if (!c.started || c.exitStatus != 0) {
                    std::cerr << "curl run failed: exit " << c.exitStatus << " (see "
                              << (root / "curl-output.txt") << ")\n";
                    failed = true;
                }
                std::string why;
                // Checks that skarrow (with 4 connections) and sequential curl fetched the same
                // set of addresses, so their times measure the same work.
                if (!SameRequests(skarrowRequests, curlRequests, why)) {
                    std::cerr << "skarrow and the baseline fetched different addresses: " << why
                              << "\n";
                    failed = true;
                }
                cell.baseline.push_back({c.wallSeconds, c.cpuSeconds, c.peakRssKiB});

                // The parallel baseline: the same list, four transfers at a time.
                fs::remove_all(curlOut);
                fs::create_directories(curlOut / "image");
                MeasuredChild::Result p = MeasuredChild::Run(
                    {settings.curl, "--parallel", "--parallel-max", "4", "-K", curlConfig.string()},
                    work.string(), (root / "curl-output.txt").string());
                // The parallel run's requests are taken only to clear the log and are not
                // compared.
                server.TakeRequests();
                if (!p.started || p.exitStatus != 0) {
                    std::cerr << "parallel curl run failed: exit " << p.exitStatus << "\n";
                    failed = true;
                }
                cell.parallel.push_back({p.wallSeconds, p.cpuSeconds, p.peakRssKiB});
            }
        }
    }
    const std::string loadAfter = LoadAverage();

    std::cout << "\nCrawl benchmark: skarrow --grab (1 and 4 connections) against curl fetching "
                 "the same addresses\n"
              << "thread pages of 30 posts and 3 pictures (" << settings.pictureKiB
              << " KiB each), served on 127.0.0.1; median of " << settings.runs << " runs\n"
              << "load average before " << loadBefore << ", after " << loadAfter << " ("
              << ::sysconf(_SC_NPROCESSORS_ONLN) << " cores)\n"
              << "walls in seconds; chain = pages x one reply delay; ratios of medians\n\n";
    std::cout << "pages  delay  sk 1 conn  sk 4 conn  curl seq  curl par  chain  "
                 "4c/seq  4c/chain  1c/seq  CPU/page 1c  CPU/page 4c  peak RSS 4c  curl RSS\n";
    // cells is a std::map keyed by (pages, delay), so rows come out sorted by pages and then by
    // delay, whatever order was given on the command line.
    for (const auto& [key, cell] : cells) {
        const auto [pages, delay] = key;
        const double s1 = MedianOf(cell.skarrow1, &Sample::wall);
        const double s4 = MedianOf(cell.skarrow, &Sample::wall);
        const double cw = MedianOf(cell.baseline, &Sample::wall);
        const double pw = MedianOf(cell.parallel, &Sample::wall);
        // The lowest possible wall time: for example, 100 pages at 20 ms give 2.00 s. With a delay
        // of 0 the chain is 0, so the 4c/chain column shows "-" instead of dividing by zero. CPU
        // is converted from seconds to milliseconds per page, and RSS from KiB to MiB.
        const double chain = pages * delay / 1000.0;
        std::cout << Pad(std::to_string(pages), 5) << Pad(std::to_string(delay) + " ms", 7)
                  << Pad(Fixed(s1, 2), 11) << Pad(Fixed(s4, 2), 11) << Pad(Fixed(cw, 2), 10)
                  << Pad(Fixed(pw, 2), 10) << Pad(Fixed(chain, 2), 7) << Pad(Fixed(s4 / cw, 2), 8)
                  << Pad(chain > 0 ? Fixed(s4 / chain, 2) : "-", 10) << Pad(Fixed(s1 / cw, 2), 8)
                  << Pad(Fixed(MedianOf(cell.skarrow1, &Sample::cpu) * 1000.0 / pages, 2) + " ms",
                         13)
                  << Pad(Fixed(MedianOf(cell.skarrow, &Sample::cpu) * 1000.0 / pages, 2) + " ms",
                         13)
                  << Pad(Fixed(MedianRss(cell.skarrow) / 1024.0, 1) + " MiB", 13)
                  << Pad(Fixed(MedianRss(cell.baseline) / 1024.0, 1) + " MiB", 10) << "\n";
    }

    std::cout << "\nGoals\n";
    // count only checks whether a cell exists. Using operator[] here would insert an empty cell,
    // whose Median would index an empty vector.
    auto has = [&](int pages, int delay) { return cells.count({pages, delay}) != 0; };
    if (has(100, 20)) {
        const Cell& cell = cells[{100, 20}];
        const double s4 = MedianOf(cell.skarrow, &Sample::wall);
        const double s1 = MedianOf(cell.skarrow1, &Sample::wall);
        const double seq = MedianOf(cell.baseline, &Sample::wall);
        // 2.0 s, so the goal of 1.30 allows at most 2.6 s of wall time for 4 connections.
        const double chain = 100 * 20 / 1000.0;
        std::cout << "  4 connections against sequential curl at 100 pages, 20 ms: "
                  << Fixed(s4 / seq, 3)
                  << " (goal <= 0.45): " << (s4 / seq <= 0.45 ? "met" : "MISSED")
                  << "\n  4 connections against the chain limit at 100 pages, 20 ms: "
                  << Fixed(s4 / chain, 3)
                  << " (goal <= 1.30): " << (s4 / chain <= 1.30 ? "met" : "MISSED")
                  << "\n  1 connection against sequential curl at 100 pages, 20 ms: "
                  << Fixed(s1 / seq, 3) << " (before: 1.05)\n";
    }
    if (has(500, 20)) {
        const Cell& cell = cells[{500, 20}];
        const double ratio =
            MedianOf(cell.skarrow1, &Sample::wall) / MedianOf(cell.baseline, &Sample::wall);
        std::cout << "  1 connection against sequential curl at 500 pages, 20 ms: "
                  << Fixed(ratio, 3) << " (goal <= 1.10): " << (ratio <= 1.10 ? "met" : "MISSED")
                  << "\n";
    }
    for (int delay : settings.delays) {
        if (!has(50, delay) || !has(500, delay))
            continue;
        // Growth is relative to the 50-page median. For example, 20000 KiB at 50 pages and 21500
        // KiB at 500 pages give +7.5 %, which meets the goal.
        const double small = static_cast<double>(MedianRss(cells[{50, delay}].skarrow));
        const double large = static_cast<double>(MedianRss(cells[{500, delay}].skarrow));
        const double growth = (large - small) / small * 100.0;
        std::cout << "  peak RSS at 500 pages against 50 pages, " << delay
                  << " ms per request: " << (growth >= 0 ? "+" : "") << Fixed(growth, 1)
                  << " % (goal <= 10 %): " << (growth <= 10.0 ? "met" : "MISSED") << "\n";
    }

    // The temporary folder is kept after a failure, so its outputs and the two output logs can be
    // inspected.
    if (settings.keep || failed)
        std::cout << "\nfiles kept in " << root << "\n";
    else
        fs::remove_all(root);
    if (failed)
        std::cout << "\nSOME RUNS FAILED (see the messages above)\n";
    // Exits with 1 if any run failed, whether the failure was an exit status, a file count or a
    // request mismatch.
    return failed ? 1 : 0;
}
