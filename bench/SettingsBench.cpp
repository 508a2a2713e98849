// The stored setups with many of them: start-up's work on quorvel.ini (the list of names,
// then the start-up setup loaded key by key) and saving one setup. Both should grow about
// linearly with the number of setups stored.
//
// Runs in a temporary windows directory of its own; the user's settings are never touched.
#include "settings/NamedSetups.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Set in main before the benchmarks run; WriteSetups and RemoveHome build on it.
std::string g_home;

// FTW_DEPTH visits a folder's contents before the folder, which remove can delete only when empty.
// FTW_PHYS keeps the walk from following symbolic links out of the tree.
void RemoveHome() {
    nftw(
        g_home.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// quorvel.ini with count setups of all 27 keys, listed in "Settings".
void WriteSetups(int count) {
    std::ofstream file(g_home + "/quorvel.ini", std::ios::trunc);
    file << "[Settings]\n";
    // The step of 7919 shares no factor with the counts used, so every number below count comes up
    // once, out of order: for 1000 setups 0, 919, 838, 757. A count that is a multiple of 7919
    // would repeat names.
    for (int i = 0; i < count; ++i)
        file << "Setup " << (i * 7919) % count << " of " << count << "=\n";
    CPrintSetup setup;
    for (int i = 0; i < count; ++i) {
        // The section is "_" and the listed name, so this formula must stay the same as the one in
        // the list above.
        file << "\n[_Setup " << (i * 7919) % count << " of " << count << "]\n";
        file << "Printer.Default=yes\nPrinter.Name=\nPrinter.Driver=\nPrinter.Port=\n"
                "Printer.Landscape=yes\nPrinter.PaperSize=9\nPrinter.PaperLength=0\n"
                "Printer.PaperWidth=0\nFont.Family=Courier New\nSheet.PagesWide=2\n"
                "Sheet.PagesHigh=1\nSheet.HMargin=50\nSheet.VMargin=50\nSheet.HOffset=0\n"
                "Sheet.VOffset=0\nSheet.HGutter=25\nSheet.VGutter=25\nPage.CharsPerLine=80\n"
                "Page.LinesPerPage=66\nPage.TabSize=8\nPage.Header=yes\nPage.LineNumbers=no\n"
                "Page.FrameHeader=yes\nPage.FramePage=no\nPage.HexDump=no\n"
                "Page.UseFileTime=no\nPage.XlateOemToAnsi=yes\n";
    }
}

void BM_StartupSetupList(benchmark::State& state) {
    const int count = int(state.range(0));
    WriteSetups(count);
    // This name exists for any count used here, because the numbering covers 0 to count - 1.
    const std::string name = "Setup 1 of " + std::to_string(count);
    for (auto _ : state) {
        auto names = GetSetupNames(g_appProfile);
        CPrintSetup setup;
        setup.Load(g_appProfile, name);
        // A list cut short would look fast, so the run is reported as an error instead of a time.
        if (int(names->size()) != count) {
            state.SkipWithError("the list is incomplete");
            break;
        }
    }
    state.counters["setups"] = double(count);
}

void BM_SaveSetup(benchmark::State& state) {
    const int count = int(state.range(0));
    WriteSetups(count);
    CPrintSetup setup;
    int16_t tab = 0;
    for (auto _ : state) {
        // The tab size differs from the pass before (2, 3, 4 and so on), so each save has a
        // changed value to store.
        setup.TabSize = int16_t(++tab % 16 + 1);
        setup.Save(g_appProfile, "Saved");
    }
    state.counters["setups"] = double(count);
}

BENCHMARK(BM_StartupSetupList)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveSetup)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_home = pattern;
    // The environment has to point at the new folder before a benchmark first uses g_appProfile.
    setenv("QUORVEL_HOME", g_home.c_str(), 1);
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (g_home + "/Documents").c_str(), 1);
    // No socket exists at this path, so the CUPS client library reaches no server and the
    // machine's own queues stay out of the timings.
    setenv("CUPS_SERVER", "/nonexistent/quorvel-bench.sock", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        // Nothing removes the folder by itself, so each return after mkdtemp succeeds needs this
        // call.
        RemoveHome();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveHome();
    return 0;
}
