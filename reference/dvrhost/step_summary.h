// The record of what a run checked: each step done, failed or skipped, with
// what it saw or why, in the order the steps ran.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace dvr::host {

class StepSummary {
 public:
  void Done(const std::string& step, nlohmann::json details = nlohmann::json::object());
  void Failed(const std::string& step, const std::string& reason, nlohmann::json details = nlohmann::json::object());
  void Skipped(const std::string& step, const std::string& reason);

  bool AllDone() const;  // no step failed
  const nlohmann::json& steps() const { return steps_; }

 private:
  void Add(const std::string& step, const char* status, nlohmann::json details);
  nlohmann::json steps_ = nlohmann::json::array();
};

}  // namespace dvr::host
