// libRewindle.so: the playback and download library. Its exports are added
// as the playback subsystem is built.
