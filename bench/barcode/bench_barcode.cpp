// The barcode maker as scripts use it. Each scripted run is a whole process, as a script
// starts it: the staged Kodrixcd (from a private copy of its folder, offscreen, its own
// runtime folder so that no running instance takes the arguments) saving a symbol and
// ending, zint writing the same symbol, and a bare Qt program starting and ending. The
// ratios are printed after the table.
// Then a 1,000-character Code 39 (drawn by the picture component alone, and by the program
// from its command line) and a 100,000-character one, which both refuse.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "barcode/picture/TBarImage.h"

extern char** environ;

namespace {

// The program's folder copied once, with the environment its runs get.
struct Stage {
    QTemporaryDir root;
    QString program, out;
    std::vector<std::string> env;

    Stage() {
        const QString folder = root.filePath("Kodrixcd");
        QDir().mkpath(folder);
        for (const QFileInfo& fi : QDir(QStringLiteral(KODRIXCD_STAGE)).entryInfoList(QDir::Files))
            if (!fi.fileName().endsWith(".ini", Qt::CaseInsensitive))
                QFile::copy(fi.filePath(), QDir(folder).filePath(fi.fileName()));
        program = QDir(folder).filePath("Kodrixcd");
        out = root.filePath("out");
        QDir().mkpath(out);
        const QString runtime = root.filePath("run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
                v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("HOME=", 0) == 0 || v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back(("XDG_RUNTIME_DIR=" + runtime).toStdString());
        env.push_back(("HOME=" + root.path()).toStdString());
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

// Runs a program to its end; its exit status, -1 when it could not run.
int runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : stage().env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program once per iteration; each run must end with `status`.
void runOrFail(benchmark::State& state, const std::vector<std::string>& args, int status = 0) {
    for (auto _ : state) {
        if (runProcess(args) != status) {
            state.SkipWithError(status == 0 ? "the run failed" : "the run did not end with its refusal");
            break;
        }
    }
}

std::string kodrixcd() { return stage().program.toStdString(); }
std::string outFile(const char* name) { return QDir(stage().out).filePath(name).toStdString(); }
std::string zint() { return QStandardPaths::findExecutable("zint").toStdString(); }

void BM_KodrixcdCode128SaveAndExit(benchmark::State& state) {
    runOrFail(state, {kodrixcd(), "/C128", "/CBM", "/SAVE:" + outFile("k128"), "ABC123", "/EXIT"});
}
void BM_ZintCode128Save(benchmark::State& state) {
    if (zint().empty()) return state.SkipWithError("zint not installed");
    runOrFail(state, {zint(), "-b", "20", "-o", outFile("z128.bmp"), "-d", "ABC123"});
}
void BM_KodrixcdQrSaveAndExit(benchmark::State& state) {
    runOrFail(state, {kodrixcd(), "/QR2", "/QRV4", "/QRE1", "/CBM", "/SAVE:" + outFile("kqr"), "KELVARA 2026 ABC123", "/EXIT"});
}
void BM_ZintQrSave(benchmark::State& state) {
    if (zint().empty()) return state.SkipWithError("zint not installed");
    runOrFail(state, {zint(), "-b", "58", "--vers=4", "--secure=2", "-o", outFile("zqr.bmp"), "-d", "KELVARA 2026 ABC123"});
}
// What any Qt widgets program costs to start and end on this machine.
void BM_BareQtStart(benchmark::State& state) { runOrFail(state, {BARE_QT}); }
void BM_KodrixcdCode39Of1000SaveAndExit(benchmark::State& state) {
    runOrFail(state, {kodrixcd(), "/C39", "/CBM", "/SAVE:" + outFile("k39"), std::string(1000, 'K'), "/EXIT"});
}
// A code whose picture could never be made: refused with its reason, not drawn for minutes.
void BM_KodrixcdCode39Of100000Refused(benchmark::State& state) {
    runOrFail(state, {kodrixcd(), "/C39", "/CBM", "/SAVE:" + outFile("k39big"), std::string(100000, 'K'), "/EXIT"}, 1);
}

// The picture component alone: encode, lay out and paint 1,000 Code 39 characters.
void BM_Code39Of1000Drawn(benchmark::State& state) {
    TBarImage img;
    img.setMatch(true);
    img.setBarPicture(int(state.range(0)));
    img.setBarType(kd::cbarCODE39);
    const QString code(1000, 'K');
    for (auto _ : state) {
        img.setCode(code);
        if (!img.BarDisped()) {
            state.SkipWithError("not drawn");
            break;
        }
    }
    state.SetLabel(state.range(0) == TBarImage::pbarBMP ? "bitmap" : "enhanced metafile");
}

// The picture component given 100,000 Code 39 characters: a reason, no picture.
void BM_Code39Of100000Refused(benchmark::State& state) {
    TBarImage img;
    img.setMatch(true);
    img.setBarPicture(TBarImage::pbarBMP);
    img.setBarType(kd::cbarCODE39);
    const QString code(100000, 'K');
    for (auto _ : state) {
        img.setCode(code);
        if (img.BarDisped() || img.ErrorText().isEmpty()) {
            state.SkipWithError("not refused");
            break;
        }
    }
}

// The console table, and the ratios of our runs to zint's once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // The name without the "/iterations:N/real_time" the runs add to it.
            const std::string name = r.benchmark_name();
            const std::string key = name.substr(0, name.find('/'));
            const double seconds = r.GetAdjustedRealTime() / 1000.0;  // ms -> s
            // With --benchmark_repetitions the repetitions and then their mean, median, deviation
            // ... arrive: the ratio takes the median, never whichever row came last.
            if (r.run_type == Run::RT_Iteration) samples_[key].push_back(seconds);
            else if (r.aggregate_name == "median") medians_[key] = seconds;
        }
    }
    void Finalize() override {
        for (auto& [key, samples] : samples_) {
            if (medians_.count(key) || samples.empty()) continue;
            std::sort(samples.begin(), samples.end());
            const std::size_t n = samples.size();
            medians_[key] = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
        }
        ConsoleReporter::Finalize();
        const auto ratio = [&](const char* ours, const char* theirs) {
            const auto a = medians_.find(ours), b = medians_.find(theirs);
            if (a == medians_.end() || b == medians_.end() || b->second <= 0) return;
            const auto bare = medians_.find("BM_BareQtStart");
            std::printf("%-34s %.3f s  zint %.3f s  ratio %.1f", ours, a->second, b->second, a->second / b->second);
            if (bare != medians_.end())
                std::printf("  | bare Qt start %.3f s, ours beyond it %.3f s", bare->second, a->second - bare->second);
            std::printf("  (goal within 0.15 s: %s)\n", a->second <= 0.15 ? "met" : "not met");
        };
        ratio("BM_KodrixcdCode128SaveAndExit", "BM_ZintCode128Save");
        ratio("BM_KodrixcdQrSaveAndExit", "BM_ZintQrSave");
    }

private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};

}  // namespace

BENCHMARK(BM_KodrixcdCode128SaveAndExit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ZintCode128Save)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_KodrixcdQrSaveAndExit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ZintQrSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BareQtStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_KodrixcdCode39Of1000SaveAndExit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_KodrixcdCode39Of100000Refused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Code39Of100000Refused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Code39Of1000Drawn)->Arg(TBarImage::pbarBMP)->Arg(TBarImage::pbarEMF)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
