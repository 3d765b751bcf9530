// The local recordings the playback window finds: the record log's rows
// whose files exist, each with the span its index file covers (the record
// log's times where the index has no entry), grouped by device (the row's
// address) and channel (the title the recording carries, or its slot).
#pragma once

#include <string>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include "dvr_types.h"
#include "reference/host/database_session.h"
#include "reference/viewer/clock_time.h"
#include "reference/viewer/timeline_widget.h"

namespace dvr::viewer {

struct RecordedFile {
  std::string path;
  QDateTime start;
  QDateTime end;  // exclusive: the last indexed second ends here
  bool damaged = false;  // the record log's error mark
};

struct RecordedChannel {
  QString device;
  QString title;
  std::vector<RecordedFile> files;  // by start time
};

// Every device's channels, by device then title: the record log's files and
// the download log's downloads, every piece of each.
std::vector<RecordedChannel> ReadRecordings(const host::DatabaseSession& database);

// The channel's files that overlap day, as spans (damaged ones as such).
QVector<TimelineSpan> SpansOfDay(const RecordedChannel& channel, const QDate& day);

// What plays from time on: the undamaged files of day from the one that
// holds time (or the first after it) to the day's last.
std::vector<std::string> FilesFrom(const RecordedChannel& channel, const QDateTime& time);
// The undamaged files that overlap [start, end).
std::vector<std::string> FilesOverlapping(const RecordedChannel& channel, const QDateTime& start, const QDateTime& end);

}  // namespace dvr::viewer
