#include "tests/reference/host/ffprobe_report.h"

#include <sstream>

#include "tests/reference/devsim/json_text.h"
#include "tests/support/command_output.h"

namespace dvr::test {

nlohmann::json ProbeMedia(const std::string& path) {
  const CommandOutput run =
      RunCommand("timeout 60 ffprobe -v error -count_frames -show_streams -show_format -of json " + ShellQuote(path));
  if (run.exit_status != 0) return nlohmann::json(nlohmann::json::value_t::discarded);
  return ParseJsonOrDiscarded(run.output);
}

std::vector<double> PacketTimes(const std::string& path, const std::string& selector) {
  const CommandOutput run = RunCommand("timeout 60 ffprobe -v error -select_streams " + selector +
                                       " -show_entries packet=pts_time -of csv=p=0 " + ShellQuote(path));
  std::vector<double> times;
  std::istringstream lines(run.output);
  for (double time = 0; lines >> time;) times.push_back(time);
  return times;
}

std::string DecodedPicture(const std::string& path, int number) {
  const CommandOutput run = RunCommand("timeout 60 ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                                       " -vf 'select=eq(n\\," + std::to_string(number) +
                                       ")' -frames:v 1 -f rawvideo -pix_fmt bgra -");
  return run.exit_status == 0 ? run.output : std::string();
}

DecodeRun DecodeWithFfmpeg(const std::string& path) {
  const CommandOutput run =
      RunCommand("timeout 60 ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f null - 2>&1");
  return {run.exit_status, run.output};
}

}  // namespace dvr::test
