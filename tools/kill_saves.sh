#!/usr/bin/env bash
# Kills the headless game (build/game on the demo chapter) with SIGKILL at random moments while it
# creates, chooses and deletes profiles, changes the options and plays into the levels, and starts
# it again each time, as a power cut or the task manager would. After every kill each profile and
# "config.sta" must be whole (the old or the new version), and once the next run has started no
# temporary file of a killed save may be left.
#   tools/kill_saves.sh [ROUNDS [SEED [PARALLEL]]]
# PARALLEL runs that many rounds at once, each in its own data folder (default 1). Prints the kills,
# how many of them left a save's temporary file, and every fault found; the exit status is 1 when
# any was.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build/game"
rounds="${1:-300}"
seed="${2:-1}"
parallel="${3:-1}"
[[ -x "$game" ]] || { echo "no game at $game: build it first" >&2; exit 2; }
work="$(mktemp -d /tmp/kill_saves.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The last line of a run's start-up, logged once the profiles folder was read and swept.
readonly started='Inited application'
readonly keys=(LastLevel CurrentLevel IsWrongMsg IsMuteAll)

# What a killed run may leave: every profile whole, the settings whole, no other file than a
# save's temporary one. Prints the faults; counts temporaries into the file $2.
check_folder() {
  local folder="$1" temps=0 file name key
  for file in "$folder"/* "$folder"/.[!.]*; do
    [[ -e "$file" ]] || continue
    name="${file##*/}"
    if [[ "$name" == .orlimand-save-*.tmp ]]; then
      temps=$((temps + 1))
    elif [[ "$name" == *.prof ]]; then
      [[ "$(head -c 5 "$file")" == "<?xml" && "$(tail -c 8 "$file")" == "</root>" ]] ||
        echo "fault: $name is cut: $(head -c 200 "$file" | tr '\n' ' ')"
      for key in "${keys[@]}"; do
        grep -q "name=\"$key\"" "$file" || echo "fault: $name lacks $key"
      done
    elif [[ "$name" == config.sta ]]; then
      [[ "$(head -c 17 "$file")" == s_LastProfileName && "$(tail -n 1 "$file")" == s_soundVol* &&
         "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" == '\n' ]] ||
        echo "fault: config.sta is cut: $(tr '\n' ' ' <"$file")"
    else
      echo "fault: unexpected $name"
    fi
  done
  echo "$temps" >"$2"
}

# The input of one run, by the profiles there are: the first start's name entry, a new profile
# through the chooser, or a deletion through it; then the options and play into the levels.
run_input() {
  local folder="$1" round="$2" count name i
  count=$(find "$folder" -maxdepth 1 -name '*.prof' 2>/dev/null | wc -l)
  for i in 0 1 2 3 4 5 6 7 8 9; do
    name="K$i"
    [[ -e "$folder/$name.prof" ]] || break
  done
  echo 'wait "LevelManager::init" max 400'
  if ((count == 0)); then
    printf '+170 type "%s"\n+2 key Enter\n' "$name"
  elif ((count < 3)); then
    printf '+170 click @change_profile_text\n+10 click @cn_Btnnew\n+10 type "%s"\n+2 key Enter\n' "$name"
  else
    printf '+170 click @change_profile_text\n+10 click @profileName2\n+5 click @cn_Btndelete\n'
    printf '+10 click @msg_button_yes\n+10 click @cn_Btndone\n'
  fi
  if ((round % 2)); then
    printf '+20 click @mm_options_btn\n+10 click @music_plus_btn\n+5 click @snd_minus_btn\n+10 click @mainmenu_btn\n'
  else
    printf '+20 click @mm_options_btn\n+10 click @music_minus_btn\n+5 click @snd_plus_btn\n+10 click @mainmenu_btn\n'
  fi
  printf '+10 click @mm_play_btn\nwait "LevelManager::startLevel" max 300\n+8 key Escape\n'
  printf '+100 key Escape\n+20 quit\n'
}

# One lane of rounds in its own data folder; writes "kills temporaries faults" to $2.
lane() {
  local lane_dir="$1" out="$2" lane_rounds="$3" lane_seed="$4"
  local run="$lane_dir/run" home="$lane_dir/home" rt="$lane_dir/rt"
  local folder="$home/orlimand/profiles"
  local kills=0 midwrite=0 faults=0 round pid waited delay left temps
  RANDOM="$lane_seed"
  mkdir -p "$run" "$home" "$rt"
  chmod 700 "$rt"
  cp -a "$root/demo/." "$run/"
  for ((round = 0; round < lane_rounds; round++)); do
    run_input "$folder" "$round" >"$lane_dir/input.txt"
    rm -f "$run/megalog.log"
    (cd "$run" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TOV_TEST_CLOCK_MS=100 \
      XDG_DATA_HOME="$home" XDG_RUNTIME_DIR="$rt" TOV_TEST_INPUT="$lane_dir/input.txt" \
      exec "$game" >/dev/null 2>&1) &
    pid=$!
    # The start-up done, no temporary file of an earlier (killed) run may be left.
    for ((waited = 0; waited < 600; waited++)); do
      grep -qs "$started" "$run/megalog.log" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    left=$(find "$folder" -maxdepth 1 -name '.orlimand-save-*.tmp' ! -name ".orlimand-save-${pid}_*" 2>/dev/null | wc -l)
    if ((left > 0)); then
      echo "fault: round $round: $left temporary files of killed runs left after the start"
      faults=$((faults + 1))
    fi
    # A random moment of the run: its saves come over the next ten seconds or so.
    delay=$((RANDOM % 9000))
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    if kill -KILL "$pid" 2>/dev/null; then kills=$((kills + 1)); fi
    wait "$pid" 2>/dev/null
    if [[ -d "$folder" ]]; then
      local report
      report="$(check_folder "$folder" "$lane_dir/temps")"
      temps="$(cat "$lane_dir/temps")"
      ((temps > 0)) && midwrite=$((midwrite + 1))
      if [[ -n "$report" ]]; then
        echo "round $round: $report"
        faults=$((faults + 1))
      fi
    fi
  done
  echo "$kills $midwrite $faults" >"$out"
}

per_lane=$(((rounds + parallel - 1) / parallel))
for ((l = 0; l < parallel; l++)); do
  mkdir -p "$work/lane$l"
  lane "$work/lane$l" "$work/lane$l.result" "$per_lane" "$((seed * 100 + l))" &
done
wait
kills=0 midwrite=0 faults=0
for ((l = 0; l < parallel; l++)); do
  read -r k m f <"$work/lane$l.result"
  kills=$((kills + k)) midwrite=$((midwrite + m)) faults=$((faults + f))
done
echo "$kills kills, $midwrite left a save's temporary file, $faults faults"
((faults == 0))
