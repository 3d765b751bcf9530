/*
 * Builds the list of recordings from two database tables and answers time queries over it.
 * ReadRecordings turns table rows into files that exist on disk, grouped by device and title and
 * sorted by start within each group. The query functions each take one such channel and keep its
 * order in their results. They treat a file's end as exclusive, so files that merely touch a range
 * are left out.
 */
#include "reference/viewer/playback_recordings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "reference/capturist/kmx_format.h"
#include "reference/host/database_tables.h"
#include "reference/host/recording_files.h"

namespace dvr::viewer {

namespace {

const QString kTimeFormat = "yyyy-MM-dd HH:mm:ss";

QDateTime ParseTime(const nlohmann::json& cell) {
  if (!cell.is_string()) return {};
  QDateTime time = QDateTime::fromString(QString::fromStdString(cell.get<std::string>()), kTimeFormat);
  // Labels the digits as UTC without converting them, so 08:00 in the table stays 08:00.
  time.setTimeSpec(Qt::UTC);
  return time.isValid() && time.date().year() > 1900 ? time : QDateTime();
}

// The title the recording's header carries; else, for a recording of a
// recorder's channel (one downloaded from its disk), that channel as the
// recorder's search list names it, "CH<n>"; else its slot.
QString TitleOf(const std::string& path) {
  std::array<unsigned char, kRecordingHeaderSize> header{};
  std::ifstream file(path, std::ios::binary);
  // A file too short to hold a header is still listed, under this title.
  if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return QObject::tr("unknown");
  const kmx::RecordingSummary summary = kmx::DecodeRecordingSummary(header.data());
  // The length is bounded by the field, since a title that fills it has no terminating zero.
  const QString title = QString::fromUtf8(summary.title, static_cast<int>(strnlen(summary.title, sizeof summary.title)));
  if (!title.isEmpty()) return title;
  if (summary.device_channel != 0) return QString("CH%1").arg(summary.device_channel);
  return QObject::tr("slot %1").arg(summary.slot);
}

bool Undamaged(const RecordedFile& file) { return !file.damaged; }

}  // namespace

std::vector<RecordedChannel> ReadRecordings(const host::DatabaseSession& database) {
  std::map<std::pair<QString, QString>, RecordedChannel> channels;
  // A file of a device, its span from its index, else from the row's times.
  const auto add = [&channels](const std::string& path, const nlohmann::json& row, const QString& device,
                               bool damaged) {
    std::error_code error;
    // The overload with an error code returns false where the other would throw, so a row whose
    // file is gone or unreachable is skipped.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
    RecordedFile file;
    file.path = path;
    file.damaged = damaged;
    if (const std::optional<host::RecordingSpan> span = host::ReadRecordingSpan(path)) {
      file.start = DateTimeOf(span->first);
      // The added second makes the end exclusive and gives a recording with equal first and last
      // times a length of one second.
      file.end = DateTimeOf(span->last).addSecs(1);
    } else {
      file.start = row.contains("StartTime") ? ParseTime(row.at("StartTime")) : QDateTime();
      const auto end_cell = row.find("EndTime");
      const QDateTime end = end_cell != row.end() ? ParseTime(*end_cell) : QDateTime();
      // A missing end, or one not after the start, is replaced by a span of one second.
      file.end = end.isValid() && end > file.start ? end : file.start.addSecs(1);
    }
    // Checked before the map is touched, so no channel is created without a file.
    if (!file.start.isValid()) return;
    const QString title = TitleOf(path);
    RecordedChannel& channel = channels[{device, title}];
    channel.device = device;
    channel.title = title;
    channel.files.push_back(std::move(file));
  };
  for (const nlohmann::json& row : database.ReadTable(*host::FindTable("recordlog"))) {
    add(host::TextCell(row, "FileURL"), row, QString::fromStdString(host::TextCell(row, "IP")),
        host::FlagCell(row, "ErrorMark"));
  }
  // A download's row names its first piece; its group file beside it counts
  // the others. The piece the library found damaged is the row's ErrorFile.
  for (const nlohmann::json& row : database.ReadTable(*host::FindTable("downloadlog"))) {
    const std::string first = host::TextCell(row, "FileUrl");
    if (first.empty()) continue;
    const std::optional<std::vector<std::string>> pieces =
        host::GroupPieces(std::filesystem::path(first).replace_extension(".grp").string());
    const bool error = host::FlagCell(row, "Error");
    const std::string damaged = host::TextCell(row, "ErrorFile");
    const QString device = QString::fromStdString(host::TextCell(row, "IP"));
    for (const std::string& piece : pieces && !pieces->empty() ? *pieces : std::vector<std::string>{first}) {
      add(piece, row, device, error && piece == damaged);
    }
  }
  std::vector<RecordedChannel> result;
  for (auto& [key, channel] : channels) {
    std::sort(channel.files.begin(), channel.files.end(),
              [](const RecordedFile& one, const RecordedFile& other) { return one.start < other.start; });
    // The map is walked in key order, so channels come out by device and then by title.
    result.push_back(std::move(channel));
  }
  return result;
}

QVector<TimelineSpan> SpansOfDay(const RecordedChannel& channel, const QDate& day) {
  const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
  const QDateTime next = midnight.addDays(1);
  QVector<TimelineSpan> spans;
  for (const RecordedFile& file : channel.files) {
    // A file from 23:50 to 00:10 appears on both days, each time with its full times rather than
    // cut at midnight.
    if (file.end <= midnight || file.start >= next) continue;
    spans.push_back(TimelineSpan{file.start, file.end,
                                 file.damaged ? TimelineSpan::Kind::Damaged : TimelineSpan::Kind::Recorded,
                                 QString::fromStdString(file.path)});
  }
  return spans;
}

std::vector<std::string> FilesFrom(const RecordedChannel& channel, const QDateTime& time) {
  const QDateTime next = QDateTime(time.date(), QTime(0, 0), Qt::UTC).addDays(1);
  std::vector<std::string> files;
  for (const RecordedFile& file : channel.files) {
    // The file running at the given time is included, then the later ones that start on the same
    // day. Asked for 14:00, it returns a file from 13:30 to 14:30 but not one starting at the next
    // midnight. Damaged files are left out here, although SpansOfDay still shows them.
    if (Undamaged(file) && file.end > time && file.start < next) files.push_back(file.path);
  }
  return files;
}

std::vector<std::string> FilesOverlapping(const RecordedChannel& channel, const QDateTime& start, const QDateTime& end) {
  std::vector<std::string> files;
  for (const RecordedFile& file : channel.files) {
    // For a range starting at 10:00, a file that ends at 10:00 is left out and one that ends a
    // second later is included.
    if (Undamaged(file) && file.end > start && file.start < end) files.push_back(file.path);
  }
  return files;
}

}  // namespace dvr::viewer
