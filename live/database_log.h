// The "Login" and "Logout" entries of the local database, written through
// Keepbook's DBAddRecord when the database module was given.
#pragma once

namespace dvr::live {

struct LiveConnection;
struct LiveState;

// Every successful login or relogin.
void LogLogin(const LiveState& state, const LiveConnection& connection);
// Every logout and every reported break.
void LogLogout(const LiveState& state, const LiveConnection& connection);

}  // namespace dvr::live
