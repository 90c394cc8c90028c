// The whole simulated machine: reset, leak report, failure plans.
#include <algorithm>
#include <string>
#include <vector>

#include "sim/system/state.h"
#include "sim/system/system.h"

namespace sim {
namespace detail {
namespace {
// Ties the simulated parts together: Reset returns each to its starting state, and LeakReport
// joins their leftovers with the logged misuses, one finding a line, empty when there are none.
// FailPlan decides which calls of a simulated function fail.
std::vector<std::string>& MisuseLog() {
  static std::vector<std::string> log;
  return log;
}
}  // namespace

std::string Fold(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

void Misuse(const std::string& what) { MisuseLog().push_back(what); }

}  // namespace detail

void Reset() {
  detail::MisuseLog().clear();
  detail::ResetRegistry();
  detail::ResetModules();
  detail::ResetSetup();
  detail::ResetVersion();
  detail::ResetOs();
  detail::ResetUi();
  detail::ResetText();
  detail::ResetCom();
}

std::string LeakReport() {
  std::vector<std::string> findings;
  detail::ReportRegistry(findings);
  detail::ReportModules(findings);
  detail::ReportSetup(findings);
  detail::ReportCom(findings);
  for (const std::string& m : detail::MisuseLog()) findings.push_back(m);
  std::string report;
  for (const std::string& f : findings) report += f + "\n";
  return report;
}

void FailPlan::Clear() {
  // calls_ is kept, so plans made later still count from the present call.
  from_ = 0;
  single_.clear();
}

void FailPlan::FailCall(uint32_t n) {
  // Counted from now: after 3 calls, FailCall(2) stores 5 and the fifth call fails.
  if (n != 0) single_.push_back(calls_ + n);
}

void FailPlan::FailFrom(uint32_t n) {
  if (n != 0) from_ = calls_ + n;
}

bool FailPlan::Next() {
  // Each call counts, planned or not, since both kinds of plan compare against this running
  // number.
  ++calls_;
  if (from_ != 0 && calls_ >= from_) return true;
  return std::find(single_.begin(), single_.end(), calls_) != single_.end();
}

}  // namespace sim
