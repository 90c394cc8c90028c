// The benchmark program: each operation of scenarios.cpp against its replay
// baseline, side by side in one run.
//
//   vestoq_bench [Google Benchmark flags]   every benchmark; counters below
//   vestoq_bench --list                     the scenario names
//   vestoq_bench --once=NAME [--replay]     one run of one scenario (for callgrind:
//                                           only vestoq_bench_measured_* is counted)
//
// Each benchmark iteration builds two fresh stores with the scenario's
// configuration (untimed), runs the plug-in's operation on the first and the
// replay of its recorded host calls on the second, each timed on its own. The
// iteration time is the plug-in's; the counters give the rest:
//   replay_us   the replay's time per run
//   ratio       plug-in time / replay time over all iterations
//   calls       host calls per run
//   allocs      heap allocations per plug-in run; replay_allocs those of the replay
//               (the store's own); own_allocs the difference, the plug-in's own
//   For the full tables (whose host calls all come from the path walk):
//   walk_allocs the allocations that the path walk needs: one per element step
//   per_row     own_allocs per table row
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/alloc_count.h"
#include "bench/replay.h"
#include "bench/scenarios.h"

namespace bench {
namespace {

struct Prepared {
  Replay replay;
  size_t calls = 0;
  // Element steps of the path walk: each reads its reference array into a
  // buffer of its own, one allocation (a GetReferenceArray with a capacity).
  size_t elementSteps = 0;
};

// Records one run of the scenario, compiles its replay and checks that the
// replay makes the very same calls with the very same answers. The recorded
// log is kept as one hash per call: a large upgrade logs millions of calls,
// and two such logs at once would not fit.
Prepared PrepareScenario(const Scenario& s) {
  std::vector<size_t> want;
  Prepared p;
  {
    std::unique_ptr<sim::Host> recorded = NewHost();
    const GUID subject = s.setup(*recorded);
    std::unordered_map<std::string, GUID> labels = LabelsOf(*recorded);
    recorded->ClearLog();
    if (!s.run(*recorded, subject)) throw std::runtime_error(s.name + ": the operation did not succeed");
    if (!recorded->Report().empty()) throw std::runtime_error(s.name + ": " + recorded->Report());
    if (s.check && !s.check(*recorded))
      throw std::runtime_error(s.name + ": the configuration is not as expected");
    p.replay = Replay::Compile(*recorded, std::move(labels));
    p.calls = recorded->Log().size();
    want.reserve(p.calls);
    for (const sim::Call& call : recorded->Log()) {
      want.push_back(std::hash<std::string>()(call.ToString()));
      if (call.method == "GetReferenceArray" && call.value.compare(0, 11, "capacity 0 ") != 0)
        ++p.elementSteps;
    }
  }
  std::unique_ptr<sim::Host> fresh = NewHost();
  s.setup(*fresh);
  fresh->ClearLog();
  ReplayRun run = p.replay.Prepare(*fresh);
  p.replay.Run(run);
  const std::vector<sim::Call>& got = fresh->Log();
  if (got.size() != want.size()) {
    throw std::runtime_error(s.name + ": the replay made " + std::to_string(got.size()) + " calls, the run " +
                             std::to_string(want.size()));
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::hash<std::string>()(got[i].ToString()) != want[i]) {
      throw std::runtime_error(s.name + ": replayed call " + std::to_string(i + 1) +
                               " differs from the recorded one: " + got[i].ToString());
    }
  }
  if (run.mismatches != 0) throw std::runtime_error(s.name + ": replayed answers differ");
  if (!fresh->Report().empty()) throw std::runtime_error(s.name + " replay: " + fresh->Report());
  return p;
}

Prepared& PreparedFor(const Scenario& s) {
  static std::map<std::string, std::unique_ptr<Prepared>> cache;
  std::unique_ptr<Prepared>& p = cache[s.name];
  if (!p) p = std::make_unique<Prepared>(PrepareScenario(s));
  return *p;
}

}  // namespace
}  // namespace bench

// The measured regions, by names that callgrind can be told to count alone.
extern "C" __attribute__((noinline)) bool vestoq_bench_measured_plugin(const bench::Scenario* s,
                                                                       sim::Host* host, const GUID* subject) {
  return s->run(*host, *subject);
}
extern "C" __attribute__((noinline)) void vestoq_bench_measured_replay(const bench::Replay* replay,
                                                                       bench::ReplayRun* run) {
  replay->Run(*run);
}

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

void RunBenchmark(benchmark::State& state, const Scenario* s) {
  Prepared* p = nullptr;
  try {
    p = &PreparedFor(*s);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double pluginSeconds = 0, replaySeconds = 0;
  uint64_t pluginAllocs = 0, replayAllocs = 0;
  bool ok = true;
  for (auto _ : state) {
    {
      std::unique_ptr<sim::Host> host = NewHost();
      const GUID subject = s->setup(*host);
      host->ClearLog();
      const uint64_t a0 = Allocations();
      const Clock::time_point t0 = Clock::now();
      ok = vestoq_bench_measured_plugin(s, host.get(), &subject) && ok;
      const Clock::time_point t1 = Clock::now();
      pluginAllocs += Allocations() - a0;
      const double seconds = std::chrono::duration<double>(t1 - t0).count();
      pluginSeconds += seconds;
      state.SetIterationTime(seconds);
    }
    {
      std::unique_ptr<sim::Host> host = NewHost();
      s->setup(*host);
      host->ClearLog();
      ReplayRun run = p->replay.Prepare(*host);
      const uint64_t a0 = Allocations();
      const Clock::time_point t0 = Clock::now();
      vestoq_bench_measured_replay(&p->replay, &run);
      const Clock::time_point t1 = Clock::now();
      replayAllocs += Allocations() - a0;
      replaySeconds += std::chrono::duration<double>(t1 - t0).count();
    }
  }
  if (!ok) {
    state.SkipWithError("the operation did not succeed in every iteration");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["replay_us"] = replaySeconds / n * 1e6;
  state.counters["ratio"] = replaySeconds > 0 ? pluginSeconds / replaySeconds : 0;
  state.counters["calls"] = static_cast<double>(p->calls);
  state.counters["allocs"] = static_cast<double>(pluginAllocs) / n;
  state.counters["replay_allocs"] = static_cast<double>(replayAllocs) / n;
  const double own = (static_cast<double>(pluginAllocs) - static_cast<double>(replayAllocs)) / n;
  state.counters["own_allocs"] = own;
  if (s->rows != 0) {
    state.counters["walk_allocs"] = static_cast<double>(p->elementSteps);
    state.counters["rows"] = s->rows;
    state.counters["per_row"] = own / s->rows;
  }
}

int RunOnce(const std::string& name, bool replay) {
  const Scenario* s = FindScenario(name);
  if (s == nullptr) {
    std::fprintf(stderr, "no scenario %s\n", name.c_str());
    return 2;
  }
  Prepared& p = PreparedFor(*s);  // also runs the operation once: nothing is cold below
  std::unique_ptr<sim::Host> host = NewHost();
  const GUID subject = s->setup(*host);
  host->ClearLog();
  bool ok = true;
  if (replay) {
    ReplayRun run = p.replay.Prepare(*host);
    vestoq_bench_measured_replay(&p.replay, &run);
    ok = run.mismatches == 0;
  } else {
    ok = vestoq_bench_measured_plugin(s, host.get(), &subject);
  }
  std::printf("%s %s: %zu host calls, %u rows, %s\n", s->name.c_str(), replay ? "replay" : "plug-in",
              host->Log().size(), s->rows, ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  std::string once;
  bool replay = false, list = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--once=", 7) == 0) {
      once = argv[i] + 7;
    } else if (std::strcmp(argv[i], "--replay") == 0) {
      replay = true;
    } else if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int status = 0;
  try {
    bench::PrepareMachine();
    if (list) {
      for (const bench::Scenario& s : bench::Scenarios()) std::printf("%s %u\n", s.name.c_str(), s.rows);
    } else if (!once.empty()) {
      status = bench::RunOnce(once, replay);
    } else {
      for (const bench::Scenario& s : bench::Scenarios()) {
        benchmark::RegisterBenchmark(s.name.c_str(), bench::RunBenchmark, &s)
            ->Iterations(s.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
      }
      int count = static_cast<int>(rest.size());
      benchmark::Initialize(&count, rest.data());
      if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vestoq_bench: %s\n", e.what());
    status = 1;
  }
  const std::string leaks = bench::ShutDownMachine();
  if (!leaks.empty()) {
    std::fprintf(stderr, "vestoq_bench: the simulated machine reports:\n%s", leaks.c_str());
    if (status == 0) status = 1;
  }
  return status;
}
