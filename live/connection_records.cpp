/*
 * Gives the host access to the login and connect records of a connection, found through the
 * connection table. Changes and copies are made under the mutex of the record concerned.
 */
#include "live/connection_records.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "common/text.h"
#include "live/connection_table.h"
#include "live/live_connection.h"

namespace dvr::live {

LoginParams* FindLoginParams(unsigned slot) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  // The pointer outlives this local reference; it stays good only while the table or another
  // holder keeps the connection.
  return connection == nullptr ? nullptr : &connection->login_params;
}

int ChangeLoginAddress(unsigned slot, const LoginParams* params) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr || params == nullptr) return 0;
  std::lock_guard lock(connection->params_mutex);
  CopyText(connection->login_params.address, sizeof connection->login_params.address, params->address);
  connection->login_params.port = params->port;
  return 1;
}

int CopyConnectBlock(unsigned slot, void* destination) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr || destination == nullptr) return 0;
  // Held for the whole copy, so writers using this mutex cannot change the block halfway.
  std::lock_guard lock(connection->block_mutex);
  std::memcpy(destination, &connection->connect_block, sizeof connection->connect_block);
  return 1;
}

}  // namespace dvr::live
