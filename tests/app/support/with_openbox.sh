#!/bin/sh
# with_openbox.sh OPENBOX PROGRAM [ARGS...]: runs PROGRAM on the current X
# display once openbox manages it, and stops openbox afterwards.
set -u
openbox=$1
shift
ready=$(mktemp)
rm -f "$ready"
"$openbox" --sm-disable --startup "touch $ready" &
wm=$!
# openbox runs its start-up command once it manages the screen.
tries=0
while [ ! -e "$ready" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "openbox did not start" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
rm -f "$ready"
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
