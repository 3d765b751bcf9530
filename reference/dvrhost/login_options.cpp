#include "reference/dvrhost/login_options.h"

#include <cstdlib>
#include <cstring>

#include <CLI/CLI.hpp>

#include "reference/dvrhost/exit_codes.h"

namespace dvr::host {

std::string DeviceLogin::Password() const {
  if (!password.empty()) return password;
  // An empty --password counts as not given, but a setting that exists and is empty is returned as
  // an empty password.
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

// The options keep references into login, so it must live until parsing is over.
void AddLoginOptions(CLI::App& command, DeviceLogin& login, bool address_optional) {
  CLI::Option* address = command.add_option("--address", login.address, "Device host name or IP address");
  if (!address_optional) address->required();
  command.add_option("--port", login.port, "Device HTTP port")->capture_default_str();
  command.add_option("--user", login.user, "Device user name")->capture_default_str();
  command.add_option("--password", login.password,
                     std::string("Device password (default: the setting ") + kPasswordSetting + ", else the factory one)");
}

}  // namespace dvr::host
