#include "reference/host/login_options.h"

#include <cstdlib>
#include <cstring>

#include "reference/host/exit_codes.h"

namespace dvr::host {

std::string DeviceLogin::Password() const {
  if (!password.empty()) return password;
  if (const char* setting = std::getenv(kPasswordSetting); setting != nullptr) return setting;
  return kDefaultPassword;
}

LoginParams DeviceLogin::Params() const {
  LoginParams params{};
  CopyField(params.address, address, "the address");
  params.port = port;
  CopyField(params.user_name, user, "the user name");
  CopyField(params.password, Password(), "the password");
  return params;
}

}  // namespace dvr::host
