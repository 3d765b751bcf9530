/*
 * Turns a connection's fixed-width fields into the URL prefix and login pair that requests start
 * from.
 */
#include "devconfig/request_context.h"

#include <cstring>

namespace dvr::devconfig {

void AppendConnectionBase(const RequestContext& connection, RequestText& url) {
  url.Append("http://%s:%d/cgi-bin/", url.Value(connection.address), connection.port);
}

std::string CredentialsOf(const RequestContext& connection) {
  // strnlen stops at the field width, so a name filling its array without a NUL is still read in
  // bounds.
  return std::string(connection.user_name, strnlen(connection.user_name, sizeof connection.user_name)) + ":" +
         std::string(connection.password, strnlen(connection.password, sizeof connection.password));
}

}  // namespace dvr::devconfig
