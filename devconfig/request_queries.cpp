/*
 * Builds the complete request for a numeric query type from a table of path formats. BuildQuery
 * looks up the row, checks that the pointers it needs are there, chooses whose host and
 * credentials to use, and then has AppendPath add the row's path with its arguments. The reply
 * limit and clear flag are copied from the row for the later sending step. Text problems are not
 * handled one by one: the RequestText remembers a refusal, and BuildQuery turns it into its result
 * at the end.
 */
#include "devconfig/request_queries.h"

#include <cstring>

#include "config_commands.h"

namespace dvr::devconfig {
namespace {

// What a query's path is formatted with.
enum class QueryArgument { None, EventLogCount, SearchList, SequenceNumber };

// argument must agree with the placeholders in path. AppendPath formats with the warning for
// non-literal formats switched off, so the compiler does not catch a mismatch.
struct QueryRow {
  int32_t type;
  const char* path;
  int32_t reply_limit;
  QueryArgument argument;
  int32_t clear_flag;
};

constexpr int32_t kWholeConfigReplyLimit = 1048576;

// Types without a row, such as 9, 11 and 18, make BuildQuery return false. Type 24 is the one row
// with a clear flag of 0.
constexpr QueryRow kQueries[] = {
    {1, "user/Config.cgi?action=get&category=*", kWholeConfigReplyLimit, QueryArgument::None, 1},
    {2, "user/Config.cgi?action=get&category=General.*", 1024, QueryArgument::None, 1},
    {3, "user/Config.cgi?action=get&category=Network.*", 4096, QueryArgument::None, 1},
    {4, "user/Config.cgi?action=get&category=Notification.*", 1024, QueryArgument::None, 1},
    {5, "user/Config.cgi?action=get&category=Video.*", 1024, QueryArgument::None, 1},
    {6, "user/Config.cgi?action=get&category=Camera.*", 30720, QueryArgument::None, 1},
    {7, "user/Config.cgi?action=get&category=DVR.*", 30720, QueryArgument::None, 1},
    {8, "user/Config.cgi?action=get&category=DVR.Camera.*", 6144, QueryArgument::None, 1},
    {10, "guest/UserInfo.cgi?action=get", 10240, QueryArgument::None, 1},
    {12, "supervisor/PwdGrp.cgi?action=get&param=max_user", 10240, QueryArgument::None, 1},
    {13, "supervisor/Firmware.cgi?action=get&information=version", 1024, QueryArgument::None, 1},
    {14, "supervisor/Time.cgi?action=get", 1024, QueryArgument::None, 1},
    {15, "supervisor/Log.cgi?action=query&type=event_log&command=latest&log_num=%d&log_type=ALL", 4096,
     QueryArgument::EventLogCount, 1},
    {16, "supervisor/Log.cgi?action=query&type=event_log&command=backward&log_num=%d&log_type=ALL", 4096,
     QueryArgument::EventLogCount, 1},
    {17, "supervisor/Log.cgi?action=query&type=event_log&command=forward&log_num=%d&log_type=ALL", 4096,
     QueryArgument::EventLogCount, 1},
    {19, "supervisor/NetworkBk.cgi?action=query&type=hdd", 1024, QueryArgument::None, 1},
    {20, "supervisor/NetworkBk.cgi?action=query&type=search_list&command=%s&hdd_num=%d&list_num=%d&list_type=ALL",
     kWholeConfigReplyLimit, QueryArgument::SearchList, 1},
    {21, "user/PTZ.cgi?action=query&info=ptz_limit", 1024, QueryArgument::None, 1},
    {22, "user/PTZ.cgi?action=query&info=location", 1024, QueryArgument::None, 1},
    {23, "user/PTZ.cgi?action=query&info=preset_list", 4096, QueryArgument::None, 1},
    {24, "user/Config.cgi?action=get&category=Camera.Cruise.Seq%d.AnchorNo", 1024, QueryArgument::SequenceNumber, 0},
    {25, "guest/Login.cgi?", 2048, QueryArgument::None, 1},
    {26, "user/Config.cgi?action=get&protocol=static&category=Network.*", 4096, QueryArgument::None, 1},
};

// Returns the first row of the type, so a second row with the same number would never be reached.
const QueryRow* FindQuery(int32_t type) {
  for (const QueryRow& row : kQueries) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// The path formats are the table's own literals.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void AppendPath(const QueryRow& row, const void* target, QueryRequest& query) {
  RequestText& url = query.url;
  switch (row.argument) {
    case QueryArgument::None:
      url.Append("%s", row.path);
      break;
    case QueryArgument::EventLogCount:
      // Types 15 to 17 share this count and differ in the command word of their path: latest,
      // backward or forward.
      url.Append(row.path, CONFIG_EVENT_LOG_ENTRIES);
      break;
    case QueryArgument::SearchList: {
      const auto* remote = static_cast<const RemoteTarget*>(target);
      // Value runs before Append is entered, so an unsafe search command has already refused the
      // request by then and nothing is added. The pointer it returns stays valid because the text
      // is kept inside url.
      url.Append(row.path, url.Value(remote->search_command), remote->disk_number, remote->list_number);
      break;
    }
    case QueryArgument::SequenceNumber: {
      int32_t sequence = 0;
      // memcpy reads the number whatever the alignment of target.
      std::memcpy(&sequence, target, sizeof sequence);
      url.Append(row.path, sequence);
      break;
    }
  }
}
#pragma GCC diagnostic pop

}  // namespace

bool BuildQuery(int32_t type, const RequestContext* connection, const void* target, QueryRequest& query) {
  const QueryRow* row = FindQuery(type);
  if (row == nullptr) return false;
  // Lets AppendPath use target without a check of its own. Types 15 to 17 take their argument from
  // a constant and need no target.
  const bool needs_target = row->argument == QueryArgument::SearchList || row->argument == QueryArgument::SequenceNumber;
  if (needs_target && target == nullptr) return false;

  // These types ask a host described by target, with its own login and a port held as text;
  // connection is not touched and may be null. The null test is repeated because types 19 and 25
  // have no path argument and so pass the check above.
  if (IsRemoteTargetQuery(type)) {
    if (target == nullptr) return false;
    const auto* remote = static_cast<const RemoteTarget*>(target);
    query.credentials = std::string(remote->user_name, strnlen(remote->user_name, sizeof remote->user_name)) + ":" +
                        std::string(remote->password, strnlen(remote->password, sizeof remote->password));
    query.url.Append("http://%s:%s/cgi-bin/", query.url.Value(remote->address), query.url.Value(remote->port_text));
  } else {
    if (connection == nullptr) return false;
    query.credentials = CredentialsOf(*connection);
    AppendConnectionBase(*connection, query.url);
  }
  // Append only adds at the end, so the host prefix has to be in place before the path.
  AppendPath(*row, target, query);
  query.reply_limit = row->reply_limit;
  query.clear_flag = row->clear_flag;
  // A refusal is never taken back, so this one test covers the address, the arguments and the
  // total length. On false, query may already be partly filled.
  return !query.url.refused();
}

}  // namespace dvr::devconfig
