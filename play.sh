#!/usr/bin/env bash
# Plays the demo chapter with the game built by ./setup.sh (./play.sh --help tells how).
# The game runs in the run folder build/play/, which keeps what the game writes there (its log
# "megalog.log", screenshots, crash reports) from run to run; each start refreshes the data in it,
# replacing only files that changed and removing only data files it put there itself. A second
# start while a game runs in that folder changes nothing and ends with 0. The exit status is the
# game's (its 666 reads as 154).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
game="$root/build/game"
data="${TOV_DATA:-$root/demo}"
work="$root/build/play"

usage() {
  cat <<EOF
usage: ./play.sh [-f | --full] [--headless] [--input FILE]
Plays the demo chapter; the game runs in build/play/, where its log megalog.log and its
screenshots are kept.

A first start opens full screen (the setting s_fullScreenMode, true until changed; Alt+Enter and
the pause menu switch it, and the next start keeps the choice). Every start first shows two
start-up pictures, about 17 s on a display, which take no click or key (none cuts them short or
reaches the game; Alt+Enter and Print screen act there as always); then a first start asks for the
player's name, a later one opens the main menu.

  -f, --full        the game's one option: accepted; the screen mode is the saved setting
                    s_fullScreenMode (Alt+Enter and the pause menu switch it)
  --headless        no window or sound device: SDL's offscreen and dummy drivers, a fixed clock of
                    100 ms per turn, and profiles kept inside the run folder
  --input FILE      play an input script (TOV_TEST_INPUT)
  -h, --help        this text

Environment:
  TOV_DATA=DIR            the data folder to play (default: demo/)
  SDL_VIDEODRIVER=NAME    SDL's video driver (offscreen: no window); without it and without
                          DISPLAY or WAYLAND_DISPLAY the game stops at once: no display
  SDL_AUDIODRIVER=NAME    SDL's audio driver (dummy: no sound device)
  TOV_TEST_CLOCK_MS=N     a fixed clock moving N ms per main-loop turn (1 to 3600000)
  TOV_TEST_INPUT=FILE     an input script, as --input
  XDG_DATA_HOME=DIR       profiles and config.sta live in DIR/orlimand/profiles
                          (default: ~/.local/share/orlimand/profiles)
  XDG_RUNTIME_DIR=DIR     where the game's one-copy lock lives (default: /tmp)
EOF
}

fail() {
  echo "play.sh: $*" >&2
  exit 2
}

args=()
headless=0
while (($#)); do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --headless) headless=1 ;;
    --input)
      [[ $# -ge 2 ]] || fail "--input needs a file (./play.sh --help tells more)"
      [[ -r "$2" ]] || fail "no input script at $2"
      export TOV_TEST_INPUT="$2"
      shift ;;
    *) args+=("$1") ;;  # the game's own options; it refuses what it does not know
  esac
  shift
done

# A fresh machine gets its packages and first build; later runs build only what changed (a run
# folder without a build, as the tests make, runs the game it is given).
if [[ -f "$root/build/CMakeCache.txt" ]]; then
  # Only a build that does something is shown: a start with nothing to build stays quiet.
  if ! cmake --build "$root/build" --target game 2>&1 |
    sed -u -e '/^ninja: no work to do\.$/d' -e '/^\[[0-9]*\/[0-9]*\] Re-checking globbed directories\.\.\.$/d' >&2; then
    fail "the game did not build (the lines above say why)"
  fi
elif [[ ! -x "$game" ]]; then
  "$root/setup.sh" >&2
fi
[[ -d "$data" ]] || fail "no data folder at $data"
# The game runs in the run folder: an input script named by a relative path is found from here.
if [[ -n "${TOV_TEST_INPUT:-}" ]]; then
  TOV_TEST_INPUT="$(realpath -- "$TOV_TEST_INPUT")"
  export TOV_TEST_INPUT
fi

command -v flock >/dev/null || fail "flock (util-linux) is needed to guard the run folder"
# One game per run folder. The lock is taken before anything there changes and handed to the game,
# which holds it until it ends (the kernel drops it then, also after a crash).
mkdir -p "$work"
exec 9>"$work.lock"
if ! flock -n 9; then
  echo "play.sh: a game already runs in $work; nothing was started" >&2
  exit 0
fi

# The data, refreshed in place: a file whose time differs from the data's is written beside and
# renamed over (a reader never sees half of it); a data file that is gone from the data folder is
# removed when an earlier start put it there (listed in build/play.files). Everything else stays.
refresh_data() {
  local listed="$work.files" list="$work.files.new" name from to
  (cd "$data" && find . -type f -print0 | LC_ALL=C sort -z) >"$list"
  while IFS= read -r -d '' name; do
    from="$data/${name#./}" to="$work/${name#./}"
    [[ -f "$to" && ! "$from" -nt "$to" && ! "$from" -ot "$to" ]] && continue
    [[ -d "${to%/*}" ]] || mkdir -p "${to%/*}"
    cp -p -- "$from" "$to.play-new"
    mv -f -- "$to.play-new" "$to"
  done <"$list"
  if [[ -f "$listed" ]]; then
    LC_ALL=C comm -z -23 "$listed" "$list" | while IFS= read -r -d '' name; do
      rm -f -- "$work/${name#./}"
    done
  fi
  mv -f -- "$list" "$listed"
}
refresh_data

if ((headless)); then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  export TOV_TEST_CLOCK_MS="${TOV_TEST_CLOCK_MS:-100}"
  export XDG_DATA_HOME="$work/.profiles" XDG_RUNTIME_DIR="$work/.run"
  # A headless run is a first start every time, as its clock is fixed: an input script plays the
  # same way on every run. The profiles the last one left go (no game runs here: the lock is ours).
  rm -rf -- "$XDG_DATA_HOME"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
cd "$work"
# Descriptor 9, the run folder's lock, stays open in the game.
exec "$game" "${args[@]+"${args[@]}"}"
