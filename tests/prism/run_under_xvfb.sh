#!/bin/sh
# Runs a test program on a virtual X server; without xvfb-run the test is
# skipped (exit code 77).
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  env SDL_VIDEODRIVER=x11 KELVOR_X11_TEST=1 KELVOR_MESSAGEBOX=stderr "$@"
