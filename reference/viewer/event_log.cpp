/*
 * Shows the database's log rows in a table, narrowed by device, kind and start time. Refresh does
 * the work: it reads the log and the address book, rebuilds the choices of the two combo boxes,
 * then fills the table with the rows that pass. A filter change calls Refresh again, so no copy of
 * the rows is kept between calls.
 */
#include "reference/viewer/event_log.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace dvr::viewer {

namespace {

// The filter choice that lets every row through (always the first).
const QString kEvery = QObject::tr("all");
// The database's time text, which sorts as the times do.
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

}  // namespace

EventLog::EventLog(host::DatabaseSession& database, AddressBook& book, QWidget* parent)
    : QWidget(parent),
      database_(database),
      book_(book),
      device_(new QComboBox),
      kind_(new QComboBox),
      since_(new QDateTimeEdit(QDateTime(QDate(2000, 1, 1), QTime(0, 0)))),
      table_(new QTableWidget(0, 4)) {
  since_->setDisplayFormat(kTimeFormat);
  table_->setHorizontalHeaderLabels({tr("Time"), tr("Event"), tr("Address"), tr("Device")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(tr("Device")));
  filters->addWidget(device_, 1);
  filters->addWidget(new QLabel(tr("Event")));
  filters->addWidget(kind_);
  filters->addWidget(new QLabel(tr("Since")));
  filters->addWidget(since_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(filters);
  layout->addWidget(table_);
  // Each box gets its first entry before it is connected, because adding to an empty box moves its
  // index from -1 to 0 and would run Refresh inside the constructor. The table stays empty until a
  // filter changes or the owner calls Refresh.
  for (QComboBox* box : {device_, kind_}) {
    box->addItem(kEvery);
    connect(box, &QComboBox::currentIndexChanged, this, &EventLog::Refresh);
  }
  connect(since_, &QDateTimeEdit::dateTimeChanged, this, &EventLog::Refresh);
}

// Matches on the address alone, so an address entered with ports 8000 and 8001 gives both names,
// joined by a comma.
QString EventLog::DevicesAt(const std::string& address, const std::vector<BookEntry>& entries) const {
  QStringList names;
  for (const BookEntry& entry : entries) {
    if (entry.login.address == address) {
      names << QString("%1:%2").arg(QString::fromStdString(entry.login.address)).arg(entry.login.port);
    }
  }
  return names.isEmpty() ? tr("(not in the address book)") : names.join(", ");
}

void EventLog::KeepChoices(QComboBox* box, const QStringList& choices) {
  const QString chosen = box->currentText();
  // Refilling the box changes its index; unblocked, that signal would call Refresh, which calls
  // this again.
  const QSignalBlocker quiet(box);
  box->clear();
  box->addItem(kEvery);
  box->addItems(choices);
  // findText gives -1 when the earlier choice is no longer offered, and max turns that into 0, the
  // entry that filters nothing.
  box->setCurrentIndex(std::max(0, box->findText(chosen)));
}

void EventLog::Refresh() {
  const nlohmann::json rows = database_.ReadTable(*host::FindTable("log"));
  const std::vector<BookEntry> entries = book_.Entries();
  QStringList addresses;
  QStringList kinds;
  for (const BookEntry& entry : entries) {
    const QString address = QString::fromStdString(entry.login.address);
    if (!addresses.contains(address)) addresses << address;
  }
  for (const nlohmann::json& row : rows) {
    const QString kind = QString::fromStdString(row.value("Event", std::string()));
    if (!kinds.contains(kind)) kinds << kind;
  }
  KeepChoices(device_, addresses);
  KeepChoices(kind_, kinds);
  const std::string since = since_->dateTime().toString(kTimeFormat).toStdString();
  table_->setRowCount(0);
  // Newest first.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const std::string time = row->value("LogTime", std::string());
    const std::string event = row->value("Event", std::string());
    const std::string address = row->value("IP", std::string());
    // The choices come from the address book, so rows of other addresses appear only at index 0.
    if (device_->currentIndex() > 0 && device_->currentText().toStdString() != address) continue;
    if (kind_->currentIndex() > 0 && kind_->currentText().toStdString() != event) continue;
    // Compared as text: a row exactly at since stays, and one without a LogTime reads as empty,
    // sorts first and is dropped.
    if (time < since) continue;
    const int at = table_->rowCount();
    table_->insertRow(at);
    const QStringList cells = {QString::fromStdString(time), QString::fromStdString(event),
                               QString::fromStdString(address), DevicesAt(address, entries)};
    for (int column = 0; column < cells.size(); ++column) table_->setItem(at, column, new QTableWidgetItem(cells[column]));
  }
}

}  // namespace dvr::viewer
