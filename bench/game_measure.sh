#!/bin/bash
# One run that measures the game as a player meets it, in a window on a
# private virtual X display, and prints one table:
#   - start-up: from launching the program to the end of the map's first
#     frame (the log line "Hall: the map's first frame is drawn"), the median
#     of RUNS launches after one launch that warms the file cache;
#   - frame times on the map and in level 1 (game logic and drawing apart,
#     from the program's QL_FRAME_TIMES log lines), the CPU share of one core
#     over SECONDS, and the resident memory (VmRSS, VmHWM the peak).
# The map is measured idle; the level is entered with `--level 1` and a click
# on the pre-level popup's Start (xdotool), then measured idle as well.
#
#   bench/game_measure.sh [-w WARMUP] [-s SECONDS] [-r RUNS] [PROGRAM]
#
# PROGRAM defaults to build/release/app/quillory. Needs Xvfb and xdotool
# (Debian: xvfb, xdotool). Only the processes started here are stopped.
set -euo pipefail

warmup=8
seconds=20
runs=3
while getopts "w:s:r:" opt; do
    case $opt in
        w) warmup=$OPTARG ;;
        s) seconds=$OPTARG ;;
        r) runs=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
program=${1:-build/release/app/quillory}
[[ -x $program ]] || { echo "$0: no program at $program" >&2; exit 2; }

log=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$log/display" 2>"$log/xvfb" &
xvfb=$!
pid=
stop() {
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=
}
cleanup() {
    stop
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$log"
}
trap cleanup EXIT
for _ in $(seq 50); do
    [[ -s $log/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -1 "$log/display")"
# Every second a frame-time line; nothing else changes in the program.
export QL_FRAME_TIMES=1

now_ms() { date +%s%3N; }

# launch NAME ARGS...: starts the program, its log in $log/NAME.out; sets
# pid and launched (ms of the wall clock).
launch() {
    local name=$1
    shift
    launched=$(now_ms)
    "$program" "$@" >"$log/$name.out" 2>&1 &
    pid=$!
}

# wait_for NAME TEXT SECONDS: waits until the log holds TEXT.
wait_for() {
    for _ in $(seq $(($3 * 20))); do
        grep -qF "$2" "$log/$1.out" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "$0: '$2' never appeared in the log of $1; its end:" >&2
    tail -5 "$log/$1.out" >&2
    exit 1
}

first_frame='first frame is drawn'
# ms from launch to the end of the map's first frame, from the logged wall clock.
startup_ms() {
    local drawn
    drawn=$(grep -F "$first_frame" "$log/$1.out" | head -1 | sed -E 's/.*wall clock ([0-9]+) ms.*/\1/')
    echo $((drawn - launched))
}

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
field() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$pid/status"; }

# measure NAME: CPU %, VmRSS and VmHWM in MB, frame logic and drawing in ms
# (means over the window's frame-time lines), as one line of words.
measure() {
    local name=$1 lines t0 t1 start end
    sleep "$warmup"
    lines=$(wc -l <"$log/$name.out")
    t0=$(ticks)
    start=$(date +%s.%N)
    sleep "$seconds"
    t1=$(ticks)
    end=$(date +%s.%N)
    local rss hwm
    rss=$(field VmRSS)
    hwm=$(field VmHWM)
    tail -n +$((lines + 1)) "$log/$name.out" | grep -F 'frame times:' |
        sed -E 's/.* ([0-9]+) frames, logic ([0-9.]+) ms \(max ([0-9.]+)\), drawing ([0-9.]+) ms \(max ([0-9.]+)\).*/\1 \2 \3 \4 \5/' |
        awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
            -v rss="$rss" -v hwm="$hwm" '
            { n += $1; logic += $1 * $2; draw += $1 * $4
              if ($3 > lmax) lmax = $3
              if ($5 > dmax) dmax = $5 }
            END { if (n == 0) n = 1
                  printf "%.1f %.1f %.1f %.3f %.2f %.3f %.2f %d\n", 100 * (b - a) / hz / (e - s),
                         rss / 1024, hwm / 1024, logic / n, lmax, draw / n, dmax, n }'
}

# Start-up: one launch to warm the caches, then RUNS timed launches.
times=()
for i in $(seq 0 "$runs"); do
    launch "start$i"
    wait_for "start$i" "$first_frame" 30
    ms=$(startup_ms "start$i")
    ((i > 0)) && times+=("$ms")
    if ((i < runs)); then stop; fi
done
startup=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')

# The map: the last start-up launch, left idle.
read -r map_cpu map_rss map_hwm map_logic map_lmax map_draw map_dmax map_frames <<<"$(measure "start$runs")"
stop

# Level 1: the pre-level popup opens on the map; its Start button's centre
# lies at x 540, y 1425 of the 1080 x 1920 design, scaled to the window.
launch level --level 1
wait_for level "$first_frame" 30
wait_for level "StartClearView" 30
sleep 3
window=$(xdotool search --sync --pid "$pid" | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT * 1425 / 1920)) click 1
wait_for level "RareDaros.Quillory.Game.GameModule" 30
read -r lvl_cpu lvl_rss lvl_hwm lvl_logic lvl_lmax lvl_draw lvl_dmax lvl_frames <<<"$(measure level)"
stop

printf 'window %sx%s, %s cores; CPU and frames over %s s after %s s; start-up the median of %s\n\n' \
    "$WIDTH" "$HEIGHT" "$(nproc)" "$seconds" "$warmup" "$runs"
printf '| measure | map | level 1 | goal |\n|---|---|---|---|\n'
printf '| start-up to the map'"'"'s first frame | %s ms (%s) | | under 1000 ms |\n' \
    "$startup" "$(IFS=' '; echo "${times[*]}")"
printf '| frames timed | %s | %s | |\n' "$map_frames" "$lvl_frames"
printf '| game logic a frame, mean (max) | %s ms (%s) | %s ms (%s) | under 0.5 ms |\n' \
    "$map_logic" "$map_lmax" "$lvl_logic" "$lvl_lmax"
printf '| drawing a frame, mean (max) | %s ms (%s) | %s ms (%s) | |\n' \
    "$map_draw" "$map_dmax" "$lvl_draw" "$lvl_dmax"
printf '| CPU, %% of one core | %s | %s | map under 5 |\n' "$map_cpu" "$lvl_cpu"
printf '| resident memory VmRSS (peak VmHWM) | %s MB (%s) | %s MB (%s) | level under 80 MB |\n' \
    "$map_rss" "$map_hwm" "$lvl_rss" "$lvl_hwm"
