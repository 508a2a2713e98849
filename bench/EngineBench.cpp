// The print engine alone: a generated file through CPrintJob to the built-in PDF printer,
// with the default setup (two pages to a landscape sheet). Reports lines and sheets per
// second, the spread of single Step times and the bytes of output per sheet.
//
// Runs in a temporary windows directory of its own, so the user's settings and documents
// are never touched; the generated inputs and the PDFs are removed at the end.
#include "bench/InputGenerator.h"
#include "engine/PrintJob.h"
#include "settings/PrintSetup.h"

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class CBenchHome {
public:
    CBenchHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_path = buffer.data();
        setenv("QUORVEL_HOME", m_path.c_str(), 1);
        setenv("HOME", m_path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (m_path + "/Documents").c_str(), 1);
    }
    ~CBenchHome() {
        nftw(
            m_path.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Where the first-run WIN.INI's PDF printer writes.
    std::string Printed(const std::string& name) const {
        return m_path + "/Documents/Quorvel/" + name + ".pdf";
    }

private:
    std::string m_path;
};

CBenchHome* g_home = nullptr;

// One input per kind and size, made on first use.
const std::string& Input(bool hexDump, int64_t bytes) {
    static std::map<std::pair<bool, int64_t>, std::string> made;
    auto key = std::make_pair(hexDump, bytes);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    std::string name = (hexDump ? "binary-" : "text-") + std::to_string(bytes >> 20) + "MB" +
                       (hexDump ? ".bin" : ".txt");
    std::string path = g_home->File(name);
    bool written = hexDump ? bench::WriteBinary(path, uint64_t(bytes))
                           : bench::WriteSourceText(path, uint64_t(bytes));
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return made.emplace(key, path).first->second;
}

struct CJobFigures {
    int64_t lines = 0;
    int64_t sheets = 0;
    int64_t outputBytes = 0;
    bool completed = false;
};

// Prints the file once, timing every Step into steps.
CJobFigures PrintOnce(const std::string& path, bool hexDump, std::vector<double>& steps) {
    CJobFigures figures;
    auto setup = std::make_unique<CPrintSetup>();
    setup->HexDump = hexDump;
    CPrintJob job;
    job.SetFile(path);
    job.SetSetup(*setup);
    for (;;) {
        const int before = job.m_pages.GetCount();
        auto start = std::chrono::steady_clock::now();
        int16_t more = job.Step();
        auto end = std::chrono::steady_clock::now();
        steps.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        const int after = job.m_pages.GetCount();
        // A compose step that kept a page adds it at the tail; a render step that ends
        // the sheet leaves the list empty.
        if (after == before + 1)
            figures.lines += job.m_pages.GetAt(after - 1)->m_lines.GetCount();
        else if (before > 0 && after == 0)
            ++figures.sheets;
        if (!more)
            break;
    }
    figures.completed = job.m_status.rfind("Completed", 0) == 0;
    return figures;
}

double Percentile(std::vector<double>& values, double fraction) {
    if (values.empty())
        return 0;
    size_t index = size_t(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + long(index), values.end());
    return values[index];
}

void PrintFile(benchmark::State& state, bool hexDump) {
    const std::string& path = Input(hexDump, state.range(0));
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<double> steps;
    int64_t lines = 0;
    int64_t sheets = 0;
    int64_t outputBytes = 0;
    for (auto _ : state) {
        CJobFigures figures = PrintOnce(path, hexDump, steps);
        state.PauseTiming();
        struct stat printed;
        if (!figures.completed || stat(g_home->Printed(name).c_str(), &printed) != 0) {
            state.SkipWithError("the job did not complete");
            break;
        }
        lines += figures.lines;
        sheets += figures.sheets;
        outputBytes += printed.st_size;
        // Each run publishes under the same name again.
        std::remove(g_home->Printed(name).c_str());
        state.ResumeTiming();
    }
    using benchmark::Counter;
    state.counters["lines/s"] = Counter(double(lines), Counter::kIsRate);
    state.counters["sheets/s"] = Counter(double(sheets), Counter::kIsRate);
    state.counters["sheets"] = Counter(double(sheets), Counter::kAvgIterations);
    state.counters["bytes/sheet"] = sheets ? double(outputBytes) / double(sheets) : 0.0;
    state.counters["steps"] = Counter(double(steps.size()), Counter::kAvgIterations);
    state.counters["step_max_us"] =
        steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    state.counters["step_p99_us"] = Percentile(steps, 0.99);
    state.counters["step_med_us"] = Percentile(steps, 0.5);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PrintText(benchmark::State& state) {
    PrintFile(state, false);
}
void BM_PrintHexDump(benchmark::State& state) {
    PrintFile(state, true);
}

constexpr int64_t kMegabyte = 1 << 20;
BENCHMARK(BM_PrintText)
    ->Arg(kMegabyte)
    ->Arg(10 * kMegabyte)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PrintHexDump)->Arg(kMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    CBenchHome home;
    g_home = &home;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
