#!/usr/bin/env bash
# The hot-update loop for a person: serves a newer, signed package of the
# sample game from nginx on a free loopback port, runs the player once (its
# hot-patch script downloads the package during play) and once more (the
# package is activated at start: new scripts, a blue table), and writes a
# screenshot of each run. nginx is stopped at the end.
set -euo pipefail

usage() {
  cat <<'TXT'
Usage: scripts/demo-hot-update.sh [--build DIR] [--clean] [--help]

Serves a newer package of the sample game (a changed Lua file and a blue
table) from nginx on 127.0.0.1, runs the player twice and prints what
happened: run 1 downloads the package during play, run 2 activates it at
start. Screenshots before.png and after.png and both logs are left in the
work directory, whose path is printed.

  --build DIR  the build tree (default build/default; built if missing)
  --clean      remove the work directory at the end
  --help       this text

Needs nginx (scripts/setup.sh installs it) and a build with a development
package key (made by the build).
TXT
}

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/default"
CLEAN=0
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --build) BUILD="$(cd "$2" && pwd)"; shift 2 ;;
    --clean) CLEAN=1; shift ;;
    *) echo "demo-hot-update: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

NGINX=/usr/sbin/nginx
[ -x "$NGINX" ] || { echo "demo-hot-update: nginx is not installed (bash scripts/setup.sh)" >&2; exit 1; }
if [ ! -x "$BUILD/app/player/player" ] || [ ! -d "$BUILD/sample-game" ]; then
  echo "== building the player and the sample game"
  cmake --build "$BUILD" --target player vdx-pack game_package
fi
PACK="$BUILD/app/vdx-pack/vdx-pack"
PLAYER="$BUILD/app/player/player"
KEY="$BUILD/package-signing/dev_private.pem"
[ -f "$KEY" ] || { echo "demo-hot-update: no development key at $KEY" >&2; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vdx-hot-update-demo.XXXXXX")"
NGINX_PID=""
cleanup() {
  if [ -n "$NGINX_PID" ]; then kill "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
  if [ "$CLEAN" = 1 ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT

echo "== work directory: $WORK"
# The game as a hot-update game (package type HotPackage).
cp -r "$BUILD/sample-game" "$WORK/game"
rm -rf "$WORK/game/Persistent"
sed -i 's/"pkgType": *[0-9]*/"pkgType": 2/' "$WORK/game/Resources/build_config.json"

echo "== making package 1.1.2: a changed Application.lua and a blue table"
SRC="$WORK/source"
cp -r "$ROOT/game" "$SRC"
rm -f "$SRC/CMakeLists.txt"
sed -i 's/"resVersion": *"[^"]*"/"resVersion": "1.1.2"/' "$SRC/pack.json"
sed -i 's/local FELT = Engine.Color(0.06, 0.40, 0.22, 1)/local FELT = Engine.Color(0.10, 0.20, 0.55, 1)/' \
  "$SRC/scripts/solitaire/Table.lua"
{ echo "print('[game] hot-patched scripts 1.1.2')"; cat "$ROOT/game/scripts/Application.lua"; } > "$SRC/scripts/Application.lua"
"$PACK" build "$SRC/pack.json" -s "$SRC" -o "$WORK/www/pkg" -q
"$PACK" sign "$WORK/www/pkg" --key "$KEY"
echo "-- what a player holding the built-in package downloads:"
mkdir -p "$WORK/builtin"
"$PACK" build "$ROOT/game/pack.json" -s "$ROOT/game" -o "$WORK/builtin" -q
"$PACK" diff "$WORK/builtin" "$WORK/www/pkg"

# nginx with its own configuration on a free loopback port.
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
mkdir -p "$WORK/nginx"
cat > "$WORK/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 64; }
http {
  access_log $WORK/nginx/access.log;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  server { listen 127.0.0.1:$PORT; root $WORK/www; }
}
CONF
"$NGINX" -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" -e "$WORK/nginx/error.log" &
NGINX_PID=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$PORT/pkg/resources_config.json" && break
  sleep 0.05
done
URL="http://127.0.0.1:$PORT/pkg"
echo "== package server: $URL"

echo "== run 1: the built-in game plays and downloads the package"
VDX_HOT_UPDATE_URL="$URL" "$PLAYER" "$WORK/game" --frames 3000 --persistent "$WORK/persistent" \
  --screenshot "$WORK/before.png" >"$WORK/run1.out" 2>"$WORK/run1.log" || true
grep -E '\[hotpatch\]|\[game\] dealt' "$WORK/run1.log" | head -20

echo "== run 2: the package is verified and activated at start"
VDX_HOT_UPDATE_URL="$URL" "$PLAYER" "$WORK/game" --frames 30 --persistent "$WORK/persistent" \
  --screenshot "$WORK/after.png" >"$WORK/run2.out" 2>"$WORK/run2.log" || true
grep -E 'mirk11|hot-patched|\[hotpatch\]|\[game\] dealt' "$WORK/run2.log" "$WORK/run2.out" | sed 's/^[^:]*://' | head -20

echo "== screenshots: $WORK/before.png (green table) and $WORK/after.png (blue table)"
if grep -q "hot-patched scripts 1.1.2" "$WORK/run2.log" "$WORK/run2.out"; then
  echo "== the second run ran the new package"
else
  echo "demo-hot-update: the second run did not run the new package; see $WORK/run2.log" >&2
  exit 1
fi
