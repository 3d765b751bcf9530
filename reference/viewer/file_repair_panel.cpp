/*
 * Lists the files that two log tables mark as damaged and has the playback engine repair one at a
 * time. Repair starts the engine and remembers the file in running_; status messages then come in
 * on the message loop's thread and are queued to OnRepairStatus on the window's thread. The status
 * that reaches 100 ends the repair: it clears the mark if the file was saved, rereads the list and
 * emits repairFinished. While running_ is set, no second repair can start here.
 */
#include "reference/viewer/file_repair_panel.h"

#include <algorithm>
#include <string>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaObject>
#include <QVBoxLayout>

#include "reference/host/database_tables.h"
#include "rewindle.h"

namespace dvr::viewer {

namespace {

// Parse results of a repair status: the repair goes on (or is done at 100),
// or nothing could be saved.
constexpr int kRepairNormal = 1;
constexpr int kRepairError = 2;
constexpr int kRepairDone = 100;

QString Text(const nlohmann::json& row, const char* column) {
  return QString::fromStdString(host::TextCell(row, column));
}

}  // namespace

// Takes only rows whose ID is an integer, since OnRepairStatus later finds the row by that ID to
// clear its mark.
std::vector<DamagedFile> DamagedFiles(const host::DatabaseSession& database) {
  std::vector<DamagedFile> files;
  for (const nlohmann::json& row : database.ReadTable(*host::FindTable("recordlog"))) {
    if (host::FlagCell(row, "ErrorMark") && row["ID"].is_number_integer()) {
      files.push_back({DamagedFile::Log::kRecord, row["ID"].get<int>(), Text(row, "FileURL")});
    }
  }
  for (const nlohmann::json& row : database.ReadTable(*host::FindTable("downloadlog"))) {
    if (!host::FlagCell(row, "Error") || !row["ID"].is_number_integer()) continue;
    // The library names the piece that failed; an older row only its download.
    const QString piece = Text(row, "ErrorFile");
    files.push_back({DamagedFile::Log::kDownload, row["ID"].get<int>(), piece.isEmpty() ? Text(row, "FileUrl") : piece});
  }
  return files;
}

FileRepairPanel::FileRepairPanel(host::MessageLoop& loop, host::PlaybackSession& playback,
                                 host::DatabaseSession& database, QWidget* parent)
    : QDialog(parent),
      loop_(loop),
      playback_(playback),
      database_(database),
      table_(new QTableWidget(0, 2)),
      progress_(new QProgressBar),
      outcome_(new QLabel),
      repair_button_(new QPushButton(tr("Repair"))) {
  setWindowTitle(tr("Damaged recordings"));
  table_->setObjectName("damaged-files");
  table_->setHorizontalHeaderLabels({tr("Log"), tr("File")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  progress_->setRange(0, kRepairDone);
  progress_->setValue(0);
  outcome_->setObjectName("repair-outcome");
  outcome_->setWordWrap(true);
  repair_button_->setObjectName("repair");
  auto* refresh = new QPushButton(tr("Refresh"));
  connect(refresh, &QPushButton::clicked, this, &FileRepairPanel::Refresh);
  connect(repair_button_, &QPushButton::clicked, this, [this] { Repair(table_->currentRow()); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(refresh);
  buttons->addStretch();
  buttons->addWidget(repair_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(progress_);
  layout->addWidget(outcome_);
  layout->addLayout(buttons);
  resize(640, 320);

  // Handed over as a queued call, which Qt drops once the panel is gone.
  loop_.Handle(REWINDLE_MSG_REPAIR, [this](uintptr_t, intptr_t lparam) {
    // lparam packs two 16-bit numbers: 0x00320001 gives percent 50 and result 1, 0x00640001 gives
    // percent 100 and result 1.
    const int percent = static_cast<int>((lparam >> 16) & 0xFFFF);
    const int result = static_cast<int>(lparam & 0xFFFF);
    QMetaObject::invokeMethod(this, [this, percent, result] { OnRepairStatus(percent, result); }, Qt::QueuedConnection);
  });
  Refresh();
}

FileRepairPanel::~FileRepairPanel() {
  // The handler is taken away first, so that no further message starts it; only then does the
  // round trip through the loop's thread wait for one already started.
  loop_.Handle(REWINDLE_MSG_REPAIR, nullptr);
  loop_.Invoke([] { return 0; });  // a handler running now has returned
}

void FileRepairPanel::Refresh() {
  files_ = DamagedFiles(database_);
  table_->setRowCount(static_cast<int>(files_.size()));
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const int row = static_cast<int>(i);
    const DamagedFile& file = files_[i];
    table_->setItem(row, 0, new QTableWidgetItem(file.log == DamagedFile::Log::kRecord ? tr("record") : tr("download")));
    table_->setItem(row, 1, new QTableWidgetItem(file.path));
  }
  // Picks the first row only when none is current, so a reread leaves the user's choice alone.
  if (!files_.empty() && table_->currentRow() < 0) table_->selectRow(0);
  repair_button_->setEnabled(!files_.empty() && !running());
}

bool FileRepairPanel::Repair(int row) {
  if (running() || row < 0 || row >= static_cast<int>(files_.size())) return false;
  // A copy, because Refresh may replace files_ while the repair runs.
  const DamagedFile file = files_[static_cast<std::size_t>(row)];
  progress_->setValue(0);
  if (!playback_.StartRepair(file.path.toStdString())) {
    outcome_->setText(tr("The engine did not start the repair of %1 (another repair runs).").arg(file.path));
    return false;
  }
  // Set only after the engine has started, yet no status is missed: the handler just queues its
  // calls, so OnRepairStatus cannot run until this method has returned to the window's event loop.
  running_ = file;
  repair_button_->setEnabled(false);
  outcome_->setText(tr("Repairing %1 …").arg(file.path));
  return true;
}

void FileRepairPanel::OnRepairStatus(int percent, int result) {
  // Drops statuses that come when this panel has no repair under way, such as a second one at 100.
  if (!running_) return;
  progress_->setValue(std::min(percent, kRepairDone));
  // Below 100 only the bar moves; result is judged once, at the end.
  if (percent < kRepairDone) return;
  const DamagedFile file = *running_;
  // Reset before Refresh, which enables the button only when nothing is running, and before the
  // signal, so that a slot may start the next repair at once.
  running_.reset();
  const bool repaired = result == kRepairNormal;
  if (repaired) {
    // The row's own integer identifier: nothing of a path goes into the statement.
    const std::string statement =
        file.log == DamagedFile::Log::kRecord
            ? "UPDATE recordlog SET ErrorMark = 0 WHERE ID = " + std::to_string(file.id)
            : "UPDATE downloadlog SET Error = 0 WHERE ID = " + std::to_string(file.id);
    // A failed update does not make the repair a failure: the text says the mark stayed, and
    // repairFinished still reports true.
    const bool cleared = database_.api().DBExecuteSQL(statement.c_str()) == 1;
    outcome_->setText(cleared ? tr("Repaired: %1").arg(file.path)
                              : tr("Repaired: %1 (the database kept its mark)").arg(file.path));
  } else {
    outcome_->setText(result == kRepairError ? tr("Not repaired: no whole picture could be saved from %1; the file is as it was.").arg(file.path)
                                             : tr("Not repaired: %1 (repair status %2).").arg(file.path).arg(result));
  }
  // Comes after the update, so that a file whose mark was cleared leaves the table; the outcome
  // text stays.
  Refresh();
  emit repairFinished(file.path, repaired);
}

}  // namespace dvr::viewer
