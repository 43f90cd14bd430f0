#!/bin/sh
# Runs a test program on a virtual X server; without xvfb-run the test is
# skipped (exit code 77).
# -noreset: an X server resets itself when its last client disconnects, and
# for a moment after that refuses new connections. The test program is the
# server's only client, so when it closes the display (KELVOR_GFX_Destroy ends
# the video subsystem) and opens it again for the next window, it would
# otherwise fail now and then with "x11 not available".
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  env SDL_VIDEODRIVER=x11 KELVOR_X11_TEST=1 KELVOR_MESSAGEBOX=stderr "$@"
