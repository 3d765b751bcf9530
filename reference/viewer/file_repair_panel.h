// The recordings the database marks damaged (the record log's ErrorMark,
// the download log's Error, which the playback library sets when a file
// will not play), each repaired on request by the playback engine, with a
// progress bar fed by the library's repair messages (2041) and the outcome
// shown. A repaired file's mark is cleared, so that it lists as whole again.
// The repair runs on the engine's thread; the messages arrive on the message
// loop's thread and are handed to the window's thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <optional>
#include <vector>

#include "reference/host/database_session.h"
#include "reference/host/message_loop.h"
#include "reference/host/playback_session.h"

namespace dvr::viewer {

// A file the database marks damaged: the row that marks it and the file's path.
struct DamagedFile {
  enum class Log { kRecord, kDownload };
  Log log = Log::kRecord;
  int id = 0;
  QString path;
};

// The files the record log and the download log mark damaged, in that order.
std::vector<DamagedFile> DamagedFiles(const host::DatabaseSession& database);

class FileRepairPanel : public QDialog {
  Q_OBJECT

 public:
  // playback: the session whose engine repairs; the file must not be open on
  // one of its channels meanwhile. Every argument outlives the panel.
  FileRepairPanel(host::MessageLoop& loop, host::PlaybackSession& playback, host::DatabaseSession& database,
                  QWidget* parent = nullptr);
  ~FileRepairPanel() override;

  // Rereads the marked files into the table.
  void Refresh();
  // Repairs the table's row; false when the engine did not start (another
  // repair runs) or no such row.
  bool Repair(int row);
  bool running() const { return running_.has_value(); }

  QTableWidget* table() const { return table_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* outcome() const { return outcome_; }
  QPushButton* repairButton() const { return repair_button_; }

 signals:
  // The repair of path is over: repaired (its mark cleared), or it failed.
  void repairFinished(const QString& path, bool repaired);

 private:
  void OnRepairStatus(int percent, int result);

  host::MessageLoop& loop_;
  host::PlaybackSession& playback_;
  host::DatabaseSession& database_;
  std::vector<DamagedFile> files_;
  std::optional<DamagedFile> running_;  // the file being repaired
  QTableWidget* table_;
  QProgressBar* progress_;
  QLabel* outcome_;
  QPushButton* repair_button_;
};

}  // namespace dvr::viewer
