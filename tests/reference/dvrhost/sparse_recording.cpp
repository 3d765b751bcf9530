// sparse_recording PATH YEAR MONTH DAY HOUR MINUTE SECOND SECONDS EVERY:
// writes a long recording in milliseconds with the companion's writer, a
// small JPEG picture every EVERY seconds from the start and one in its last
// second, for the dvrhost tests (a program of its own: the recording test
// support and the dvrhost test support both define RunCommand).
#include <cstdlib>
#include <iostream>
#include <string>

#include "reference/capturist/recording_file_writer.h"
#include "tests/reference/recording_support/recording_support.h"

int main(int argc, char** argv) {
  constexpr int kArguments = 10;
  if (argc != kArguments) {
    std::cerr << "usage: sparse_recording PATH YEAR MONTH DAY HOUR MINUTE SECOND SECONDS EVERY\n";
    return 2;
  }
  const auto number = [&](int i) { return std::atoi(argv[i]); };
  SYSTEMTIME start{};
  start.wYear = static_cast<uint16_t>(number(2));
  start.wMonth = static_cast<uint16_t>(number(3));
  start.wDay = static_cast<uint16_t>(number(4));
  start.wHour = static_cast<uint16_t>(number(5));
  start.wMinute = static_cast<uint16_t>(number(6));
  start.wSecond = static_cast<uint16_t>(number(7));
  const int seconds = number(8);
  const int every = number(9);
  if (seconds < 2 || every < 1) return 2;

  dvr::kmx::RecordingFileWriter writer;
  dvr::kmx::RecordingSummary summary;
  summary.slot = 1;
  summary.record_event = 1;
  if (!writer.Create(argv[1], summary)) return 1;
  // At one picture a second, picture n lies n seconds after the start.
  const dvr::test::SyntheticRecording recording{.path = argv[1], .start = start, .seconds = seconds, .frames_per_second = 1};
  bool written = true;
  for (int second = 0; written && second < seconds - 1; second += every) {
    written = dvr::test::AppendPicture(writer, recording, second);
  }
  written = written && dvr::test::AppendPicture(writer, recording, seconds - 1);
  writer.Finish();
  return written ? 0 : 1;
}
