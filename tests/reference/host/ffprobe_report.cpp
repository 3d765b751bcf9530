#include "tests/reference/host/ffprobe_report.h"

#include <cstdio>
#include <sstream>

#include "tests/reference/devsim/json_text.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct Run {
  int exit_status = -1;
  std::string output;
};

// The command line's exit status and what it wrote to stdout, kept beside
// path while it runs.
Run RunBeside(const std::string& path, const std::string& command_line) {
  const std::string output = path + ".output";
  Run run;
  run.exit_status = RunCommand(command_line + " >" + Quoted(output));
  run.output = ReadFile(output);
  std::remove(output.c_str());
  return run;
}

}  // namespace

nlohmann::json ProbeMedia(const std::string& path) {
  const Run run =
      RunBeside(path, "timeout 60 ffprobe -v error -count_frames -show_streams -show_format -of json " + Quoted(path));
  if (run.exit_status != 0) return nlohmann::json(nlohmann::json::value_t::discarded);
  return ParseJsonOrDiscarded(run.output);
}

std::vector<double> PacketTimes(const std::string& path, const std::string& selector) {
  const Run run = RunBeside(path, "timeout 60 ffprobe -v error -select_streams " + selector +
                                      " -show_entries packet=pts_time -of csv=p=0 " + Quoted(path));
  std::vector<double> times;
  std::istringstream lines(run.output);
  for (double time = 0; lines >> time;) times.push_back(time);
  return times;
}

std::string DecodedPicture(const std::string& path, int number) {
  const Run run = RunBeside(path, "timeout 60 ffmpeg -nostdin -v error -i " + Quoted(path) + " -vf 'select=eq(n\\," +
                                      std::to_string(number) + ")' -frames:v 1 -f rawvideo -pix_fmt bgra -");
  return run.exit_status == 0 ? run.output : std::string();
}

DecodeRun DecodeWithFfmpeg(const std::string& path) {
  const Run run = RunBeside(path, "timeout 60 ffmpeg -nostdin -v error -i " + Quoted(path) + " -f null - 2>&1");
  return {run.exit_status, run.output};
}

}  // namespace dvr::test
