#!/usr/bin/env bash
# The demo world on screen, judged from captured frames: the planet is lit on the sun's side and dark on
# the other, the camera drifts, and each variant of the world below changes one thing that must show in
# its region of the frame (trees and rocks, shadows, fog). The variants run at the same time, each on a
# virtual X server of its own.
# Usage: scene_pictures.sh <skyvale executable in the run folder>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/xvfb_session.sh"
executable=$1
source "$here/capture_session.sh"
# Two frames three seconds apart; the world has reached the scene by the first.
capture_times=6,9

# Regions of the 800 x 600 frame, "x y width height": the planet's disc, its side facing the sun and the
# side away from it, its lower rim where most trees and rocks stand, the village, and the moon (the most
# distant surface, well into the fog).
disc="200 180 260 260"
sun_side="190 220 60 50"
night_side="440 390 50 40"
rim="120 380 260 150"
village="400 250 110 150"
moon="640 160 70 60"

start_variant demo "text"
# Everything placed from the instanced tree and rock models goes.
start_variant bare \
    "__import__('re').sub(r'\s*<Actor resource=\"data/actors/(tree_pine|tree_broadleaf|rock)\.xml\".*?</Actor>', '', text, flags=__import__('re').S)"
start_variant unshadowed \
    "text[:text.index('<ShadowCameraComponent>')] + text[text.index('</ShadowCameraComponent>') + len('</ShadowCameraComponent>'):]" \
    data/actors/sun.xml
start_variant red_fog "text.replace('<FogColor r=\"0.1\" g=\"0.15\" b=\"0.3\"/>', '<FogColor r=\"1\" g=\"0\" b=\"0\"/>')"

finish_variant demo "the demo world"
base="$picture"
if [ -n "$base" ]; then
    lit=$(luminance "$(region "$base" "$sun_side")")
    dark=$(luminance "$(region "$base" "$night_side")")
    echo "  sun side $lit, night side $dark"
    greater "$lit" "$(awk -v d="$dark" 'BEGIN { print 2 * d }')" ||
        fail "the demo world: the sun side ($lit) is not twice as bright as the night side ($dark)"
    drift=$(difference "$base" "$pictures/frame_9.png" "$disc")
    echo "  6 s against 9 s over the planet: $drift"
    greater "$drift" 3 || fail "the demo world: frames 3 s apart are the same ($drift): the camera does not drift"
fi

finish_variant bare "without trees and rocks"
if [ -n "$base" ] && [ -n "$picture" ]; then
    changed=$(difference "$base" "$picture" "$rim")
    echo "  rim $changed"
    greater "$changed" 8 || fail "without trees and rocks: the planet's rim is the same ($changed): no trees or rocks drawn"
fi

finish_variant unshadowed "without the shadow camera"
if [ -n "$base" ] && [ -n "$picture" ]; then
    shadowed=$(luminance "$(region "$base" "$village")")
    unshadowed=$(luminance "$(region "$picture" "$village")")
    echo "  village with shadows $shadowed, without $unshadowed"
    greater "$unshadowed" "$(awk -v s="$shadowed" 'BEGIN { print s + 3 }')" ||
        fail "without the shadow camera: the village ($unshadowed) is not brighter than with shadows ($shadowed)"
fi

finish_variant red_fog "a red fog"
if [ -n "$base" ] && [ -n "$picture" ]; then
    before=$(region "$base" "$moon")
    after=$(region "$picture" "$moon")
    echo "  moon $before with the world's fog, $after with a red one"
    redness() { echo "$1" | awk '{ print $1 - $3 }'; }
    greater "$(redness "$after")" "$(awk -v r="$(redness "$before")" 'BEGIN { print r + 10 }')" ||
        fail "a red fog: the moon ($after) did not turn toward red from ($before)"
fi

rm -rf "${folders[@]}"
exit $((failures > 0))
