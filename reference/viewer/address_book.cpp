#include "reference/viewer/address_book.h"

#include <map>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>

#include "keepbook.h"
#include "reference/host/exit_codes.h"

namespace dvr::viewer {

namespace {

// Room for the longest text a column of the address book holds.
constexpr std::size_t kTextCapacity = 4096;

// The passwords of the address book by row, read in clear through the cursor.
std::map<int, std::string> Passwords(const host::KeepbookApi& api) {
  std::map<int, std::string> passwords;
  const int count = api.DBOpenTable("SELECT ID, Password FROM addressbook ORDER BY ID");
  std::vector<char> text(kTextCapacity, '\0');
  for (int row = 0; row < count; ++row) {
    int id = 0;
    text[0] = '\0';
    if (api.DBGetIntItem("ID", &id) == 1 && api.DBGetStrItem("Password", text.data()) == 1) {
      text.back() = '\0';
      passwords[id] = text.data();
    }
    if (api.DBMoveNext() == 0) break;
  }
  api.DBCloseTable();
  return passwords;
}

// The viewer's setting that holds the URL of the stream camera at address:port.
QString UrlSetting(const std::string& address, uint16_t port) {
  return QString("stream-cameras/%1:%2").arg(QString::fromStdString(address)).arg(port);
}

}  // namespace

std::vector<BookEntry> AddressBook::Entries() const {
  std::vector<BookEntry> entries;
  const nlohmann::json rows = database_.ReadTable(*host::FindTable("addressbook"));
  std::map<int, std::string> passwords = Passwords(database_.api());
  const QSettings settings;
  for (const nlohmann::json& row : rows) {
    BookEntry entry;
    entry.id = row.value("ID", 0);
    entry.login.address = row.value("IpAddress", std::string());
    entry.login.port = static_cast<uint16_t>(row.value("Port", static_cast<int>(host::kDefaultPort)));
    entry.login.user = row.value("UserName", std::string());
    entry.login.password = std::move(passwords[entry.id]);
    entry.login.url = settings.value(UrlSetting(entry.login.address, entry.login.port)).toString().toStdString();
    entries.push_back(std::move(entry));
  }
  return entries;
}

void AddressBook::Add(const host::DeviceLogin& login) {
  LoginParams params = login.Params();  // a URL's own host and port in place of the address
  if (database_.api().DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &params) != 1) {
    throw host::HostError(host::ExitCode::kFailure, "the address book did not take " + login.Device());
  }
  const QString setting = UrlSetting(params.address, params.port);
  QSettings settings;
  if (login.url.empty()) {
    settings.remove(setting);  // a device of our protocol now answers there
  } else {
    settings.setValue(setting, QString::fromStdString(login.url));
  }
}

bool AddressBook::Remove(int id) {
  std::string address;
  uint16_t port = 0;
  for (const BookEntry& entry : Entries()) {
    if (entry.id != id) continue;
    address = entry.login.address;
    port = entry.login.port;
  }
  const std::string statement = "DELETE FROM addressbook WHERE ID = " + std::to_string(id);
  if (database_.api().DBExecuteSQL(statement.c_str()) != 1) return false;
  if (port != 0) QSettings().remove(UrlSetting(address, port));
  return true;
}

void AddressBook::Replace(int id, const host::DeviceLogin& login) {
  login.Params();  // refuses a field that does not fit before the old row goes
  if (!Remove(id)) throw host::HostError(host::ExitCode::kFailure, "the address book did not let go of row " + std::to_string(id));
  Add(login);
}

}  // namespace dvr::viewer
