// The measured operations: each builds its configuration in a fresh stand-in
// store (untimed), then runs one plug-in operation on it (timed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/host/host.h"

namespace bench {

struct Scenario {
  std::string name;
  // Table rows that one run applies (the full tables); 0 for the others.
  uint32_t rows = 0;
  // Runs of the benchmark loop: the set-up of a large configuration is not
  // timed, so the loop is bounded by a count instead of a time.
  int iterations = 1;
  // Builds the configuration; may run plug-in code. Answers the object that
  // the operation works on, or a zero id.
  std::function<GUID(sim::Host&)> setup;
  // The operation itself. False when it answered other than expected.
  std::function<bool(sim::Host&, const GUID&)> run;
  // Checks the configuration after one run (untimed); none when empty.
  std::function<bool(const sim::Host&)> check;
};

// Sets up the simulated machine (driver library with 32 boards, the older
// driver's version) and the experts; once per program.
void PrepareMachine();
// Releases the experts; the machine is checked for leaks.
std::string ShutDownMachine();

// Every scenario, in report order.
const std::vector<Scenario>& Scenarios();
const Scenario* FindScenario(const std::string& name);

// A fresh store holding the plug-in's classes.
std::unique_ptr<sim::Host> NewHost();

}  // namespace bench
