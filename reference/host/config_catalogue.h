// Every GetDeviceConfig query and SetDeviceConfig command by a readable
// name: its number, its record and how dvrhost prepares that record. One row
// per type (a command that takes different records on different devices has
// a row per record).
#pragma once

#include <span>
#include <string_view>

#include "reference/host/config_fields.h"

namespace dvr::host {

// What a query reads from its second argument.
enum class QueryTarget {
  kNone,
  kRemoteDevice,    // a RemoteTarget: the logged-in device's address and login, then the JSON given
  kSequenceNumber,  // the address of a cruise sequence number, from the JSON given
};

struct ConfigQuery {
  const char* name;
  int number;
  const RecordLayout* record;
  QueryTarget target;
  const char* target_defaults;  // JSON applied to the target before the one given; may be nullptr
  const char* help;
};

struct ConfigCommand {
  const char* name;
  int number;
  const RecordLayout* record;  // nullptr: the command takes no record
  // The query whose record is read from the device first and changed by the
  // JSON given (read-modify-write); 0: the record starts as zero bytes.
  int read_first;
  const char* defaults;  // JSON applied before the one given, for fields whose 0 would change something; may be nullptr
  const char* help;
};

std::span<const ConfigQuery> ConfigQueries();
std::span<const ConfigCommand> ConfigCommands();

// nullptr when no row has the name.
const ConfigQuery* FindConfigQuery(std::string_view name);
const ConfigCommand* FindConfigCommand(std::string_view name);

}  // namespace dvr::host
