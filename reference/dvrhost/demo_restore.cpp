// The demo's tidying up: on devices it did not start, what the steps changed
// (titles, the record timer, the camera's position) is set back and what
// they added (a preset) deleted, newest first; the summary says what was
// restored and what was left.
#include <iostream>

#include "reference/dvrhost/demo_run.h"

namespace dvr::host {

void DemoRun::ToRestore(std::string what, std::function<bool()> undo) {
  undos_.push_back({std::move(what), std::move(undo)});
}

void DemoRun::Restore() {
  // Simulated devices go with the run: nothing of theirs outlives it.
  if (simulator_ != nullptr) {
    undos_.clear();
    return;
  }
  for (auto undo = undos_.rbegin(); undo != undos_.rend(); ++undo) {
    bool done = false;
    try {
      done = undo->undo();
    } catch (const std::exception& error) {
      std::cerr << "dvrhost: restoring " << undo->what << ": " << error.what() << '\n';
    }
    (done ? restored_ : left_).push_back(undo->what);
  }
  undos_.clear();
  if (restored_.empty() && left_.empty()) return;
  const nlohmann::json details{{"restored", restored_}, {"left", left_}};
  if (!left_.empty()) return summary_.Failed("restore", "some changes could not be undone on the devices", details);
  summary_.Done("restore", details);
}

}  // namespace dvr::host
