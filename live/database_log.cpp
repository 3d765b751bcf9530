/*
 * Writes login and logout entries, each with the device address, through the bound database
 * function.
 */
#include "live/database_log.h"

#include "keepbook.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

void Log(const LiveState& state, const LiveConnection& connection, unsigned int kind) {
  // Without a database module nothing is bound, and logging is silently skipped.
  if (state.database_add_record == nullptr) return;
  char address[DVR_ADDRESS_FIELD];
  connection.CopyAddress(address);
  state.database_add_record(kind, address);
}

}  // namespace

void LogLogin(const LiveState& state, const LiveConnection& connection) {
  Log(state, connection, KEEPBOOK_LOG_LOGIN);
}

void LogLogout(const LiveState& state, const LiveConnection& connection) {
  Log(state, connection, KEEPBOOK_LOG_LOGOUT);
}

}  // namespace dvr::live
