// Parsing of the download and repair status texts. The text is read in place
// through views (it is never changed and nothing is allocated); every value
// is read the way the engine's patterns "%[^=]=%[^\n]", "%s", "%d" and
// "%d/%d/%d %d:%d:%d" read it, but bounded by the key, value and field widths.
#include "common/status_text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "dvr_records.h"

namespace dvr {
namespace {

// Characters of the first word of "File.Path" that are kept.
constexpr std::size_t kFilePathLimit = sizeof(DownloadInfo::file_path) - 1;

constexpr int kUnchanged = -1;

struct StatusWord {
  std::string_view word;
  int download_result;  // kUnchanged: the result stays as it was
  int repair_result;
  bool stops_reading;
};

// The values of the key "Status" and the results they give in each mode.
constexpr std::array<StatusWord, 7> kStatusWords{{
    {"no_record_data", kStatusNoRecordData, 1, true},
    {"normal", kStatusNormal, 1, false},
    {"error", kUnchanged, 2, false},
    {"hdd_no_size", kStatusDiskFull, 3, false},
    {"download_first", kStatusDownloadFirst, 4, false},
    {"download_switch_file", kStatusSwitchFile, 5, false},
    {"download_end", kStatusDownloadEnd, 6, false},
}};

enum class ValueKind { FilePath, DateTime, Percent };

struct DownloadKey {
  std::string_view key;
  uint8_t result;                      // the result the key applies under
  ValueKind kind;
  SYSTEMTIME DownloadInfo::*time;      // the field of a DateTime value
};

// The keys of mode Download; a key applies only under the result of its row.
constexpr std::array<DownloadKey, 7> kDownloadKeys{{
    {"File.Path", kStatusDownloadFirst, ValueKind::FilePath, nullptr},
    {"File.Path", kStatusSwitchFile, ValueKind::FilePath, nullptr},
    {"Download.TotalTime", kStatusDownloadFirst, ValueKind::DateTime, &DownloadInfo::total_time},
    {"Server.Time", kStatusNormal, ValueKind::DateTime, &DownloadInfo::server_time_normal},
    {"Server.Time", kStatusDownloadFirst, ValueKind::DateTime, &DownloadInfo::server_time_first},
    {"Server.Time", kStatusDownloadEnd, ValueKind::DateTime, &DownloadInfo::server_time_end},
    {"DVR.Percent", kStatusNormal, ValueKind::Percent, nullptr},
}};

constexpr std::string_view kStatusKey = "Status";
constexpr std::string_view kRepairPercentKey = "Repair.Percent";

struct DateTimePart {
  char literal;  // must precede the number; '\0' for none
  uint16_t SYSTEMTIME::*field;
};

// "%d/%d/%d %d:%d:%d" (the blank is covered by %d skipping white space).
constexpr std::array<DateTimePart, 6> kDateTimeParts{{
    {'\0', &SYSTEMTIME::wYear},
    {'/', &SYSTEMTIME::wMonth},
    {'/', &SYSTEMTIME::wDay},
    {'\0', &SYSTEMTIME::wHour},
    {':', &SYSTEMTIME::wMinute},
    {':', &SYSTEMTIME::wSecond},
}};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerCase(a[i]) != LowerCase(b[i])) return false;
  }
  return true;
}

// Reads a value from the front as the scanf directives do.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text) : rest_(text) {}

  // "%d": white space, an optional sign, at least one digit. Values outside
  // the int range saturate.
  bool Integer(int* value) {
    SkipSpaces();
    std::size_t at = 0;
    bool negative = false;
    if (at < rest_.size() && (rest_[at] == '+' || rest_[at] == '-')) negative = rest_[at++] == '-';
    const std::size_t first_digit = at;
    long long magnitude = 0;
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    for (; at < rest_.size() && rest_[at] >= '0' && rest_[at] <= '9'; ++at) {
      if (magnitude < kLimit) magnitude = magnitude * 10 + (rest_[at] - '0');
    }
    if (at == first_digit) return false;
    rest_.remove_prefix(at);
    const long long signed_value = negative ? -magnitude : magnitude;
    *value = static_cast<int>(signed_value < INT_MIN ? INT_MIN : signed_value > INT_MAX ? INT_MAX : signed_value);
    return true;
  }

  // A literal character of the pattern.
  bool Literal(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // "%s": the first white-space-free word; empty when there is none.
  std::string_view Word() {
    SkipSpaces();
    std::size_t length = 0;
    while (length < rest_.size() && !IsSpace(rest_[length])) ++length;
    return rest_.substr(0, length);
  }

 private:
  void SkipSpaces() {
    while (!rest_.empty() && IsSpace(rest_.front())) rest_.remove_prefix(1);
  }

  std::string_view rest_;
};

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

// "%[^=]=%[^\n]" with the key cut to kStatusKeyLimit and the value to
// kStatusValueLimit characters. false when the line has no key or no "=".
bool SplitLine(std::string_view line, KeyValue* pair) {
  const std::size_t equals = line.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  pair->key = line.substr(0, std::min(equals, kStatusKeyLimit));
  const std::string_view after = line.substr(equals + 1);
  pair->value = after.substr(0, std::min(after.find('\n'), kStatusValueLimit));
  return true;
}

// Applies a "Status" value to result; true when reading stops here.
bool ApplyStatus(std::string_view value, StatusTextMode mode, uint8_t* result) {
  for (const StatusWord& row : kStatusWords) {
    if (!EqualsIgnoringCase(value, row.word)) continue;
    const int next = mode == StatusTextMode::Download ? row.download_result : row.repair_result;
    if (next != kUnchanged) *result = static_cast<uint8_t>(next);
    return row.stops_reading;
  }
  return false;
}

// Each number read is stored at once, so a partial match leaves the fields
// it did not reach unchanged. Day of week and milliseconds become 0.
void ReadDateTime(std::string_view value, SYSTEMTIME* time) {
  time->wDayOfWeek = 0;
  time->wMilliseconds = 0;
  ValueReader reader(value);
  for (const DateTimePart& part : kDateTimeParts) {
    if (part.literal != '\0' && !reader.Literal(part.literal)) return;
    int number = 0;
    if (!reader.Integer(&number)) return;
    time->*part.field = static_cast<uint16_t>(number);
  }
}

// "%d" of the whole value; false when it does not start with a number.
bool ReadPercent(std::string_view value, int32_t* percent) {
  int number = 0;
  if (!ValueReader(value).Integer(&number)) return false;
  *percent = number;
  return true;
}

void ReadFilePath(std::string_view value, DownloadInfo* info) {
  const std::string_view word = ValueReader(value).Word();
  if (word.empty()) return;
  const std::size_t length = std::min(word.size(), kFilePathLimit);
  std::memcpy(info->file_path, word.data(), length);
  info->file_path[length] = '\0';
}

void ApplyDownloadKey(const KeyValue& pair, uint8_t result, DownloadInfo* info) {
  for (const DownloadKey& row : kDownloadKeys) {
    if (row.result != result || !EqualsIgnoringCase(pair.key, row.key)) continue;
    switch (row.kind) {
      case ValueKind::FilePath:
        ReadFilePath(pair.value, info);
        return;
      case ValueKind::DateTime:
        ReadDateTime(pair.value, &(info->*row.time));
        return;
      case ValueKind::Percent:
        ReadPercent(pair.value, &info->recorder_percent);
        return;
    }
  }
}

void ApplyRepairKey(const KeyValue& pair, void* out) {
  if (!EqualsIgnoringCase(pair.key, kRepairPercentKey)) return;
  int32_t percent = 0;
  if (ReadPercent(pair.value, &percent)) std::memcpy(out, &percent, sizeof(percent));
}

}  // namespace

uint8_t ParseStatusText(const char* text, char separator, StatusTextMode mode, void* out) {
  if (out == nullptr || (mode != StatusTextMode::Download && mode != StatusTextMode::Repair)) return kStatusNone;
  std::string_view rest = text != nullptr ? text : "";
  uint8_t result = kStatusNone;
  bool stopped = false;
  while (!rest.empty() && !stopped) {
    const std::size_t end = rest.find(separator);
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    KeyValue pair;
    if (line.empty() || !SplitLine(line, &pair)) continue;
    if (EqualsIgnoringCase(pair.key, kStatusKey)) {
      stopped = ApplyStatus(pair.value, mode, &result);
    } else if (mode == StatusTextMode::Download) {
      ApplyDownloadKey(pair, result, static_cast<DownloadInfo*>(out));
    } else {
      ApplyRepairKey(pair, out);
    }
  }
  if (mode == StatusTextMode::Download) static_cast<DownloadInfo*>(out)->result = result;
  return result;
}

}  // namespace dvr
