// What the request builders read of a connection: its address, port,
// credentials and device type code from the LoginParams, and a copy of its ConnectBlock.
#pragma once

#include <cstdint>
#include <string>

#include "devconfig/request_text.h"
#include "dvr_records.h"
#include "live_records.h"

namespace dvr::devconfig {

struct RequestContext {
  char address[DVR_ADDRESS_FIELD] = {};
  char user_name[DVR_NAME_FIELD] = {};
  char password[DVR_NAME_FIELD] = {};
  uint16_t port = 0;
  uint16_t device_type = 0;  // of the LoginParams: decides the device family
  ConnectBlock block{};
  int32_t picture_width = 0;
  int32_t picture_height = 0;
};

// Appends "http://address:port/cgi-bin/" of the connection.
void AppendConnectionBase(const RequestContext& connection, RequestText& url);

// "user:password" of the connection, for HttpGet; never traced.
std::string CredentialsOf(const RequestContext& connection);

}  // namespace dvr::devconfig
