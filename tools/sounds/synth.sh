#!/bin/sh
# Makes one sound of a recipes file with sox:
#   synth.sh RECIPES PATH OUT.wav
# PATH is the recipe's resource path ("gameSound/shot"); the sound is mono,
# 22050 Hz, 16 bit, with its peak normalised so every effect plays equally
# loud (-3 dBFS) and music (paths under bgMusic/) sits under them (-15 dBFS). It is written to a temporary file and renamed into
# place, so an interrupted build never leaves a half-written sound that
# looks up to date.
set -eu
recipes=$1
path=$2
out=$3
line=$(awk -F' [|] ' -v p="$path" '$0 !~ /^[[:space:]]*#/ && $1 == p { print $2; n++ } END { exit n == 1 ? 0 : 1 }' "$recipes") || {
    echo "synth.sh: no single recipe for \"$path\" in $recipes" >&2
    exit 1
}
mkdir -p "$(dirname "$out")"
raw="$out.raw.wav"
tmp="$out.tmp.wav"
case $path in
    bgMusic/*) level=-15 ;;
    *) level=-3 ;;
esac
# The recipe is sox's own argument syntax; splitting it on blanks is intended.
# shellcheck disable=SC2086
sox -n -r 22050 -c 1 -b 16 "$raw" $line
sox "$raw" "$tmp" norm "$level"
rm -f "$raw"
if [ ! -s "$tmp" ]; then
    echo "synth.sh: sox made nothing for \"$path\"" >&2
    exit 1
fi
mv -f "$tmp" "$out"
