// The user list (PwdGrp.cgi, in two replies) and the users online
// (UserInfo.cgi).
#include <optional>

#include "config_commands.h"
#include "devconfig/config_key_tables.h"
#include "devconfig/key_rows.h"
#include "devconfig/other_cgi_readers.h"
#include "devconfig/reader_set.h"
#include "devconfig/row_reading.h"

namespace dvr::devconfig {
namespace {

constexpr std::string_view kLevelKey = ".Level=";
constexpr std::string_view kLifetimeKey = ".Lifetime=";

constexpr KeyRow kUserListStart[] = {
    {.key = "max_user=", .reading = Reading::kDecimal, .field = DVR_FIELD(AccountSettings, maximum_user_count)},
};

// "name.Level=WORD": the name before the first "." and the word.
struct LevelLine {
  std::string_view name;
  std::string_view word;
};
// Splits "bob.Level=USER" into "bob" and "USER". Only the first dot counts, so "a.b.Level=USER" is
// refused, as are an empty name and an empty word. Both parts are views into the line and last no
// longer than its text.
std::optional<LevelLine> ReadLevelLine(std::string_view line) {
  const std::size_t dot = line.find('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  if (line.substr(dot).substr(0, kLevelKey.size()) != kLevelKey) return std::nullopt;
  const std::string_view word = line.substr(dot + kLevelKey.size());
  if (word.empty()) return std::nullopt;
  return LevelLine{line.substr(0, dot), word};
}

void ReadUserListLine(std::string_view line, AccountSettings& users, int32_t& next_entry, int32_t& level_entry) {
  if (line.find(kLevelKey) != std::string_view::npos) {
    const std::optional<LevelLine> level = ReadLevelLine(line);
    if (!level) {
      TraceParse(TraceText::kConfigLine, TracePlace::kOtherLineUnreadable);
      return;
    }
    // The lifetime lines that follow belong to this entry, whether its level
    // word is known or not, and to no stored entry beyond the last.
    const int32_t entry = next_entry++;
    level_entry = entry < CONFIG_ACCOUNT_USERS ? entry : -1;
    if (level_entry < 0) return;
    AccountUser& user = users.users[entry];
    StoreText(level->name, user.user_name, sizeof user.user_name);
    const std::optional<int32_t> code = ReadWord(level->word, UserLevelWords());
    if (!code) {
      TraceParse(TraceText::kOtherWord, TracePlace::kWordUnknown);
      return;
    }
    user.level = *code;
    return;
  }
  const std::size_t lifetime = line.find(kLifetimeKey);
  if (lifetime != std::string_view::npos) {
    if (level_entry < 0) return;
    const std::optional<int32_t> code = ReadWord(line.substr(lifetime + kLifetimeKey.size()), LifetimeWords());
    if (!code) {
      TraceParse(TraceText::kOtherWord, TracePlace::kWordUnknown);
      return;
    }
    users.users[level_entry].lifetime = *code;
    return;
  }
  ReadersOf<kUserListStart>().ForEachReader(line, [&](const ReaderSpec&, const KeyRow& row, std::string_view value) {
    ReadRow(row, value, reinterpret_cast<char*>(&users), ReplyFamily::kOtherCgi);
  });
}

// ReadWord compares beginnings, so a word may not stand after a shorter one that it begins with.
// "POWER USER" and "USER" do not clash, as neither begins with the other.
constexpr WordCode kOnlineLevels[] = {{"SUPERVISOR", 0}, {"POWER USER", 1}, {"USER", 2}, {"GUEST", 3}};
constexpr WordCode kMedia[] = {{"MPEG", 1}, {"MJPEG", 2}, {"MJPG", 2}, {"JPEG", 2}};
constexpr KeyRow kOnlineUserRows[] = {
    {.key = "Online-Number=", .reading = Reading::kDecimal, .field = DVR_FIELD(OnlineUserList, count)},
    {.key = "Username=", .reading = Reading::kText, .field = DVR_FIELD(OnlineUser, user_name)},
    {.key = "IPAddress=", .reading = Reading::kFirstWord, .field = DVR_FIELD(OnlineUser, address)},
    {.key = "Level=", .reading = Reading::kWords, .field = DVR_FIELD(OnlineUser, level), .words = kOnlineLevels},
    {.key = "Media=", .reading = Reading::kWords, .field = DVR_FIELD(OnlineUser, media), .words = kMedia},
};
// These two positions must follow the order of kOnlineUserRows, since ReadOnlineUsers recognises
// both rows by address.
constexpr std::size_t kOnlineCountRow = 0;
constexpr std::size_t kOnlineUserNameRow = 1;

}  // namespace

// Both counters start afresh with each reply, so a list always fills from entry 0, and a reply
// holding only "max_user=" leaves the users untouched.
void ReadUserList(std::string_view first, ReplyLines& rest, char* record) {
  auto& users = *reinterpret_cast<AccountSettings*>(record);
  int32_t next_entry = 0;
  int32_t level_entry = -1;
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    ReadUserListLine(*line, users, next_entry, level_entry);
  }
}

void ReadOnlineUsers(std::string_view first, ReplyLines& rest, char* record) {
  auto& list = *reinterpret_cast<OnlineUserList*>(record);
  int32_t entry = -1;  // the most recent user name; the first entry until one comes
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    ReadersOf<kOnlineUserRows>().ForEachReader(*line, [&](const ReaderSpec&, const KeyRow& row, std::string_view value) {
      // The count is a field of the whole list while the other rows refer to OnlineUser, so the
      // record passed to ReadRow has to differ.
      if (&row == &kOnlineUserRows[kOnlineCountRow]) {
        ReadRow(row, value, record, ReplyFamily::kOtherCgi);
        return;
      }
      // A user name opens the next entry. The counter stops at CONFIG_ONLINE_USERS, one past the
      // last entry, and stays there, so rows of surplus users are dropped below instead of
      // overwriting the last one.
      if (&row == &kOnlineUserRows[kOnlineUserNameRow] && entry < CONFIG_ONLINE_USERS) ++entry;
      // Rows before the first name go to entry 0, the same entry that name will then take.
      const int32_t target = entry < 0 ? 0 : entry;
      if (target >= CONFIG_ONLINE_USERS) return;
      ReadRow(row, value, reinterpret_cast<char*>(&list.users[target]), ReplyFamily::kOtherCgi);
    });
  }
}

}  // namespace dvr::devconfig
