// How the start-up run's cost grows with the size of the two folders: a run
// over N reference entries and N user entries (half of them extras to prune)
// should cost about ten times as much at 10N as at N. And what the prune's
// policies (a keep list of 50 patterns, the quarantine) add to it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"
#include "sync/Lookups.h"
#include "sync/StartupRun.h"

namespace {

using pinwell::kHkeyCurrentUser;

class CountingView : public pinwell::View {
 public:
  void SetStatus(int line, const std::string& text) override { status_[line - 1] = text; }
  std::string Status(int line) const override { return status_[line - 1]; }
  void AppendLog(const std::string& line) override { log_.push_back(line); }
  void ClearLog() override { log_.clear(); }
  void SetAutoClose(bool enabled) override { armed_ = enabled; }
  std::size_t lines() const { return log_.size(); }

 private:
  std::string status_[4];
  std::vector<std::string> log_{""};
  bool armed_ = false;
};

constexpr char kReference[] =
    "C:\\WINDOWS\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char kAppData[] = "C:\\Users\\bench\\AppData";
constexpr char kUser[] = "C:\\Users\\bench\\AppData\\Microsoft\\Internet Explorer\\Quick Launch";

// A machine with N reference entries and N user entries, every other one an
// extra without a counterpart, which the prune removes.
void LayOut(pinwell::model::WindowsModel& model, int entries) {
  model.SetEnv("USERNAME", "bench");
  model.SetEnv("windir", "C:\\WINDOWS");
  model.SetString(kHkeyCurrentUser, pinwell::reg::kShellFolders, pinwell::reg::kAppData, kAppData);
  for (int i = 0; i < entries; ++i) {
    const std::string name = "Shortcut " + std::to_string(i) + ".lnk";
    model.AddFile(std::string(kReference) + "\\" + name, "target " + std::to_string(i));
    // Every other user entry has no counterpart and is pruned.
    const std::string user_name =
        (i % 2 == 0 ? "Shortcut " : "Stale ") + std::to_string(i) + ".lnk";
    model.AddFile(std::string(kUser) + "\\" + user_name, "old");
  }
}

// The administrator's prune policies: a keep list of 50 patterns, none of
// which names an extra (so that every extra is still pruned, each checked
// against all 50), and the quarantine on.
void WithKeepListAndQuarantine(pinwell::model::WindowsModel& model) {
  for (int i = 0; i < 50; ++i) {
    const std::string pattern =
        i % 2 == 0 ? "Team " + std::to_string(i) + " *.lnk" : "*" + std::to_string(i) + "?.url";
    model.SetString(pinwell::kHkeyLocalMachine, pinwell::reg::kKeepKey, "k" + std::to_string(i),
                    pattern);
  }
  model.SetDword(pinwell::kHkeyLocalMachine, pinwell::reg::kPolicyKey,
                 pinwell::reg::kQuarantineDaysValue, 30);
  model.SetEnv("LOCALAPPDATA", "C:\\Users\\bench\\AppData\\Local");
}

void Run(benchmark::State& state, bool rules) {
  const int entries = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    pinwell::model::WindowsModel model;
    LayOut(model, entries);
    if (rules) WithKeepListAndQuarantine(model);
    CountingView view;
    pinwell::StartupRun run(model, view);
    state.ResumeTiming();
    run.Run();
    benchmark::DoNotOptimize(view.lines());
  }
  state.SetComplexityN(entries);
}

void BM_StartupRun(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_StartupRun)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// The prune with its policies against the plain one at 1,000 entries: within
// 1.2 times.
void BM_PlainPrune(benchmark::State& state) { Run(state, false); }
void BM_PruneWithKeepListAndQuarantine(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_PlainPrune)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PruneWithKeepListAndQuarantine)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
