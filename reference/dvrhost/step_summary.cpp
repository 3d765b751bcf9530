/*
 * Collects one JSON object for each step and echoes it to standard error at once, with the public
 * calls differing only in the status and reason they hand to Add.
 */
#include "reference/dvrhost/step_summary.h"

#include <iostream>

namespace dvr::host {

void StepSummary::Add(const std::string& step, const char* status, nlohmann::json details) {
  // Set last, so "step" and "status" keys in the caller's details are overwritten.
  details["step"] = step;
  details["status"] = status;
  std::cerr << "[" << status << "] " << step;
  if (details.contains("reason")) std::cerr << ": " << details["reason"].get<std::string>();
  std::cerr << '\n';
  steps_.push_back(std::move(details));
}

void StepSummary::Done(const std::string& step, nlohmann::json details) { Add(step, "done", std::move(details)); }

void StepSummary::Failed(const std::string& step, const std::string& reason, nlohmann::json details) {
  details["reason"] = reason;
  Add(step, "failed", std::move(details));
}

void StepSummary::Skipped(const std::string& step, const std::string& reason) {
  Add(step, "skipped", nlohmann::json{{"reason", reason}});
}

// Skipped steps do not count against the run, and an empty summary gives true.
bool StepSummary::AllDone() const {
  for (const nlohmann::json& step : steps_) {
    if (step["status"] == "failed") return false;
  }
  return true;
}

}  // namespace dvr::host
