// The sound libraries' own messages (ALSA's "ALSA lib ..." lines, OpenAL
// Soft's "AL lib: (EE) ..." lines, SDL's audio log) are kept off the
// terminal: a missing sound device is normal on servers and in tests, and the
// engine reports it in its own way.
#pragma once

namespace kelvor::platform {

// Installs quiet log handlers; call before the first device is opened. Safe
// to call again. A user who sets ALSOFT_LOGLEVEL still gets OpenAL's log.
void SilenceSoundLibraries();

}  // namespace kelvor::platform
