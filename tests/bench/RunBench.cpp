// How the start-up run's cost grows with the size of the two folders: a run
// over N reference entries and N user entries (half of them extras to prune)
// should cost about ten times as much at 10N as at N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/WindowsModel.h"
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

void BM_StartupRun(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    pinwell::model::WindowsModel model;
    model.SetEnv("USERNAME", "bench");
    model.SetEnv("windir", "C:\\WINDOWS");
    model.SetString(kHkeyCurrentUser,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    "AppData", kAppData);
    for (int i = 0; i < entries; ++i) {
      const std::string name = "Shortcut " + std::to_string(i) + ".lnk";
      model.AddFile(std::string(kReference) + "\\" + name, "target " + std::to_string(i));
      // Every other user entry has no counterpart and is pruned.
      const std::string user_name =
          (i % 2 == 0 ? "Shortcut " : "Stale ") + std::to_string(i) + ".lnk";
      model.AddFile(std::string(kUser) + "\\" + user_name, "old");
    }
    CountingView view;
    pinwell::StartupRun run(model, view);
    state.ResumeTiming();
    run.Run();
    benchmark::DoNotOptimize(view.lines());
  }
  state.SetComplexityN(entries);
}
BENCHMARK(BM_StartupRun)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
