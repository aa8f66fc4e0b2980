#!/bin/bash
# Idle cost of programs showing a window: starts a virtual X display, runs
# each program on it side by side, lets them settle, then reads their CPU
# time (utime + stime of every thread, /proc/PID/stat) over a window of
# seconds and their resident memory (VmRSS now, VmHWM the peak).
#
#   bench/idle_measure.sh [-w WARMUP] [-s SECONDS] LABEL 'COMMAND' [LABEL 'COMMAND' ...]
#
# e.g. bench/idle_measure.sh map build/release/app/quillory \
#          level 'build/release/app/quillory --level 1'
# Needs Xvfb (Debian: xvfb). Each COMMAND runs through sh -c with DISPLAY
# set; only the processes started here are stopped at the end.
set -euo pipefail

warmup=8
seconds=20
while getopts "w:s:" opt; do
    case $opt in
        w) warmup=$OPTARG ;;
        s) seconds=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if (($# < 2 || $# % 2)); then
    echo "usage: $0 [-w WARMUP] [-s SECONDS] LABEL 'COMMAND' [LABEL 'COMMAND' ...]" >&2
    exit 2
fi

log=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$log/display" 2>"$log/xvfb" &
xvfb=$!
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    sleep 0.5
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
    [[ -s $log/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -1 "$log/display")"

labels=()
while (($#)); do
    labels+=("$1")
    # exec: the PID measured is the program's own, not a shell's.
    sh -c "exec $2" >"$log/${#pids[@]}.out" 2>&1 &
    pids+=($!)
    shift 2
done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
field() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

sleep "$warmup"
hz=$(getconf CLK_TCK)
declare -a t0
for i in "${!pids[@]}"; do t0[i]=$(ticks "${pids[i]}"); done
start=$(date +%s.%N)
sleep "$seconds"
end=$(date +%s.%N)
printf '%-28s %8s %10s %10s %8s\n' program "cpu %" "VmRSS MB" "VmHWM MB" threads
for i in "${!pids[@]}"; do
    p=${pids[i]}
    if [[ ! -d /proc/$p ]]; then
        printf '%-28s exited early: %s\n' "${labels[i]}" "$(tail -1 "$log/$i.out")"
        continue
    fi
    t1=$(ticks "$p")
    awk -v l="${labels[i]}" -v a="${t0[i]}" -v b="$t1" -v hz="$hz" -v s="$start" -v e="$end" \
        -v rss="$(field "$p" VmRSS)" -v hwm="$(field "$p" VmHWM)" \
        -v th="$(field "$p" Threads)" \
        'BEGIN { printf "%-28s %8.1f %10.1f %10.1f %8d\n", l, 100 * (b - a) / hz / (e - s),
                 rss / 1024, hwm / 1024, th }'
done
