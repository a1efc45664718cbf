#!/bin/sh
# The compiler launcher of every build (CMakeLists.txt): runs the compile command it is given and
# keeps the warnings it printed in OBJECT.warnings beside its object (none: no file). So
# scripts/test.sh can fail on warnings as -Werror would without putting -Werror on the command
# line, and scripts/run.sh and scripts/test.sh build the same objects with the same flags.
# ccache replays a cached compile's warnings, so a cache hit keeps them as well.
object=
previous=
for arg in "$@"; do
  if [ "$previous" = "-o" ]; then object=$arg; fi
  previous=$arg
done
if [ -z "$object" ]; then exec "$@"; fi

log="$object.warnings"
rm -f "$log"
status=0
"$@" 2>"$log.new" || status=$?
cat "$log.new" >&2
if [ "$status" -eq 0 ] && grep -q "warning:" "$log.new"; then
  mv "$log.new" "$log"
else
  rm -f "$log.new"
fi
exit "$status"
