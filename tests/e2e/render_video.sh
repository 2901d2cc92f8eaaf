#!/usr/bin/env bash
# --render-video renders the run into a video without any display: read back with ffprobe, its frames and
# duration are the rate and the seconds asked for, its frames are not all alike and the music is its sound. A
# file that cannot be written is refused before anything renders. --benchmark prints its figures and writes
# every measured frame's time.
# Usage: render_video.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
run_inside_xvfb "$@"
executable=$1
failures=0
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}
for tool in ffprobe ffmpeg; do
    command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (Debian package ffmpeg)"; exit 1; }
done

folder=$(make_full_run_folder "$executable")
# A small picture renders quickly and shows as much here.
python3 -c "import sys; p = sys.argv[1]; t = open(p).read(); open(p, 'w').write(t.replace('<Width>800</Width>', '<Width>320</Width>').replace('<Height>600</Height>', '<Height>240</Height>'))" \
    "$folder/application_options.xml"

# Refused before any rendering: exit code 2 and a message naming what is wrong.
refused=(
    "--render-video|$folder/missing/clip.mp4|no such file or directory"
    "--render-video|$folder/|names a folder, not a file"
    "--render-video|$folder|is a folder, not a file"
    "--render-video|$folder/clip.xyz|no video format goes by the file's extension"
    "--render-video|/proc/clip.mp4|cannot be written"
)
for entry in "${refused[@]}"; do
    IFS='|' read -r option file part <<<"$entry"
    output=$(timeout 20 "$folder/skyvale" "$option" "$file" --duration 1 2>&1)
    code=$?
    echo "$option $file: exit code $code"
    [ "$code" = 2 ] || fail "$option $file: exit code $code, expected 2"
    grep -qi -- "$part" <<<"$output" || fail "$option $file: no message saying \"$part\": $output"
done
output=$(timeout 20 "$folder/skyvale" --benchmark 1 --benchmark-csv /proc/times.csv 2>&1)
code=$?
[ "$code" = 2 ] && grep -q "cannot be written" <<<"$output" ||
    fail "--benchmark-csv into /proc: exit code $code, expected 2 with a message: $output"
[ ! -e "$folder/clip.mp4" ] && [ -z "$(ls "$folder"/*.part 2>/dev/null)" ] || fail "a refused run left a file behind"

# Three seconds at 10 frames per second, with no display at all.
video="$folder/clip.mp4"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 240 "$folder/skyvale" --render-video "$video" --fps 10 --duration 3 \
    >"$folder/video.out" 2>"$folder/video.err"
code=$?
echo "video: exit code $code"
cat "$folder/video.out"
[ "$code" = 0 ] || { fail "--render-video: exit code $code, expected 0"; cat "$folder/video.err"; }
grep -q "^Video: $video (" "$folder/video.out" || fail "the video's path is not printed at the end"
grep -q "left$" "$folder/video.err" || fail "no progress with the time left on stderr"
if [ -s "$video" ]; then
    facts=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=codec_name,width,height,nb_read_frames,duration -of default=noprint_wrappers=1 "$video")
    sound=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,duration \
        -of default=noprint_wrappers=1 "$video")
    echo "$facts" | tr '\n' ' '
    echo
    echo "sound: $(echo "$sound" | tr '\n' ' ')"
    grep -qx "codec_name=h264" <<<"$facts" || fail "the video is not H.264"
    grep -qx "width=320" <<<"$facts" && grep -qx "height=240" <<<"$facts" || fail "the video is not 320 x 240"
    grep -qx "nb_read_frames=30" <<<"$facts" || fail "the video does not have 30 frames"
    duration=$(sed -n 's/^duration=//p' <<<"$facts")
    awk -v d="$duration" 'BEGIN { exit !(d > 2.999 && d < 3.001) }' || fail "the video lasts $duration s, not 3"
    grep -qx "codec_name=aac" <<<"$sound" || fail "the video has no AAC sound"
    # Every frame's checksum: the world drifts on from frame to frame.
    distinct=$(ffmpeg -v error -i "$video" -map 0:v -f framemd5 - | grep -v '^#' | awk -F, '{ print $6 }' |
        sort -u | wc -l)
    echo "distinct frames: $distinct of 30"
    [ "$distinct" -ge 20 ] || fail "only $distinct of the 30 frames differ"
else
    fail "no video written"
fi

# A benchmark of one second: its figures on stdout, every measured frame in the CSV file.
timeout 120 "$folder/skyvale" --benchmark 1 --benchmark-csv "$folder/times.csv" >"$folder/bench.out" \
    2>"$folder/bench.err"
code=$?
cat "$folder/bench.out"
[ "$code" = 0 ] || { fail "--benchmark: exit code $code, expected 0"; cat "$folder/bench.err"; }
frames=$(sed -n 's/^Benchmark: \([0-9]*\) frames in .*/\1/p' "$folder/bench.out")
grep -q "frame time (ms): minimum [0-9.]*, median [0-9.]*, 95th percentile [0-9.]*, maximum [0-9.]*" \
    "$folder/bench.out" || fail "no frame time figures"
grep -q "frames per second: [0-9.]*" "$folder/bench.out" || fail "no frames per second"
if [ -n "$frames" ] && [ -s "$folder/times.csv" ]; then
    [ "$(head -n 1 "$folder/times.csv")" = "frame,milliseconds" ] || fail "the CSV file has no header"
    [ "$(($(wc -l <"$folder/times.csv") - 1))" = "$frames" ] || fail "the CSV file does not hold the $frames frames"
else
    fail "no frame count or no CSV file"
fi

rm -rf "$folder"
exit $((failures > 0))
