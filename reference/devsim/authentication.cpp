/*
 * Checks who sends a request and which level a path needs. Authenticate picks the scheme; both
 * schemes look the name up in the user list and either return a caller or send the 401 challenge
 * themselves, so a result without a caller means the request is already answered.
 */
#include "reference/devsim/authentication.h"

namespace dvr::devsim {

namespace {

// Compares without stopping at the first difference.
bool SameSecret(std::string_view a, std::string_view b) {
  // Differing bits pile up in one byte and the loop always covers all of a, so its length does not
  // depend on where the first mismatch lies. Unequal sizes set a bit beforehand.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return difference == 0;
}

const DeviceUser* FindUser(const std::vector<DeviceUser>& users, std::string_view name) {
  for (const DeviceUser& user : users) {
    if (user.name == name) return &user;
  }
  return nullptr;
}

AuthOutcome Basic(HttpExchange& exchange, const std::string& realm, const std::vector<DeviceUser>& users) {
  AuthOutcome outcome;
  const auto credentials = exchange.BasicCredentials();
  if (credentials) {
    outcome.user = credentials->first;
    const DeviceUser* user = FindUser(users, credentials->first);
    if (user != nullptr && SameSecret(user->password, credentials->second)) {
      outcome.caller = Caller{user->name, user->level};
      return outcome;
    }
  }
  // Missing credentials, an unknown name and a wrong password all end in this same reply.
  exchange.ReplyBasicChallenge(realm, kRefusalBody);
  return outcome;
}

AuthOutcome Digest(HttpExchange& exchange, const std::string& realm, const std::vector<DeviceUser>& users) {
  AuthOutcome outcome;
  bool stale = false;
  if (const auto name = exchange.DigestUser()) {
    outcome.user = *name;
    if (const DeviceUser* user = FindUser(users, *name)) {
      const DigestCheck check = exchange.CheckDigest(realm, user->name, user->password);
      if (check == DigestCheck::Ok) {
        outcome.caller = Caller{user->name, user->level};
        return outcome;
      }
      // Only a known user's expired nonce sets this; it tells the client to retry with the new
      // nonce without asking for the password again.
      stale = check == DigestCheck::StaleNonce;
    }
  }
  exchange.ReplyDigestChallenge(realm, kRefusalBody, stale);
  return outcome;
}

}  // namespace

AuthOutcome Authenticate(HttpExchange& exchange, AuthScheme scheme, const std::string& realm,
                         const std::vector<DeviceUser>& users) {
  return scheme == AuthScheme::Basic ? Basic(exchange, realm, users) : Digest(exchange, realm, users);
}

UserLevel RequiredLevel(std::string_view path) {
  // rfind from position 0 matches only at the start of the path. The closing slash counts:
  // "/cgi-bin/user" alone needs just Guest.
  if (path.rfind("/cgi-bin/supervisor/", 0) == 0) return UserLevel::Supervisor;
  if (path.rfind("/cgi-bin/user/", 0) == 0) return UserLevel::User;
  return UserLevel::Guest;
}

bool LevelAllows(UserLevel caller, UserLevel required) {
  // Lower enum values are the stronger levels.
  return static_cast<int>(caller) <= static_cast<int>(required);
}

}  // namespace dvr::devsim
