#!/usr/bin/env bash
# Installs what is missing, builds, lays out build/stage/KelvaraPlus/ and starts the station program.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
STAGE=build/stage/KelvaraPlus
DB="$STAGE/data/kelvara.db"
if [ ! -f "$DB" ]; then
  mkdir -p "$STAGE/data"
  CODE=${KELVARA_ADMIN_CODE:-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ' | tr 'a-f' 'A-F')}
  "$STAGE/kelvara-initdb" --admin-code "$CODE" "$DB"
  echo "A new database was created at $DB."
  echo "Log in with the administrator code: $CODE"
  echo "  (or start directly logged in: $STAGE/KelvaraPlus P:$CODE)"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: KelvaraPlus is a desktop program and needs an X or Wayland display." >&2
  echo "Start it from a desktop session, or under a virtual display, for example:" >&2
  echo "  xvfb-run -a $STAGE/KelvaraPlus" >&2
  exit 1
fi
exec "$STAGE/KelvaraPlus" "$@"
