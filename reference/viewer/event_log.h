// The database's event log (the "log" table: logins, logouts, relogins) with
// filters by device, kind and time; each row names the address book's
// devices at its address. Read through Keepbook's cursor on the window
// thread, again each time the window's devices change state.
#pragma once

#include <vector>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QTableWidget>
#include <QWidget>

#include "reference/host/database_session.h"
#include "reference/viewer/address_book.h"

namespace dvr::viewer {

class EventLog : public QWidget {
  Q_OBJECT

 public:
  EventLog(host::DatabaseSession& database, AddressBook& book, QWidget* parent = nullptr);

  // Rereads the table and the address book and shows the rows the filters let through.
  void Refresh();
  QTableWidget* table() const { return table_; }
  QComboBox* deviceFilter() const { return device_; }
  QComboBox* kindFilter() const { return kind_; }
  QDateTimeEdit* sinceFilter() const { return since_; }

 private:
  // The address book's devices at address, as the row names them.
  QString DevicesAt(const std::string& address, const std::vector<BookEntry>& entries) const;
  static void KeepChoices(QComboBox* box, const QStringList& choices);

  host::DatabaseSession& database_;
  AddressBook& book_;
  QComboBox* device_;
  QComboBox* kind_;
  QDateTimeEdit* since_;
  QTableWidget* table_;
};

}  // namespace dvr::viewer
