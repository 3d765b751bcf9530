// Tearing a connection down.
#pragma once

namespace dvr::live {

// Disconnects the engine (when logged in), writes the "Logout" entry and
// empties the slot. Waits for a relogin pass in progress and for a picture
// of the connection that the host is being handed; after it returns, the
// host's callbacks are no longer called for this connection and the motion
// buffer is no longer written. 1, or 0 for an empty slot. Host threads.
int LogoutConnection(unsigned slot);

}  // namespace dvr::live
