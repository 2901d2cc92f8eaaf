#!/usr/bin/env bash
# Building only the program in a fresh build tree, as ./run.sh does on a fresh clone, assembles a
# complete run folder: the executable, its settings and world files, every compiled shader and
# every data file.
# Usage: fresh_build_run_folder.sh <source folder> <build folder to work in> [build type [C compiler C++ compiler]]
# With the build type and compilers of the tree that runs the test, and the compiler cache the build turns on
# where ccache is installed, every object is one that tree compiled already: the test compiles nothing again.
set -uo pipefail
source=$1
tree=$2/e2e_fresh_build
build_type=${3:-RelWithDebInfo}
rm -rf "$tree"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"

configure=(-S "$source" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DSKYVALE_BENCH=OFF)
[ $# -ge 5 ] && configure+=(-DCMAKE_C_COMPILER="$4" -DCMAKE_CXX_COMPILER="$5")
if ! cmake "${configure[@]}" >"$tree/configure.log" 2>&1; then
    cat "$tree/configure.log"
    echo "FAIL: the fresh tree does not configure"
    exit 1
fi
start=$(date +%s)
if ! cmake --build "$tree" --target skyvale >"$tree/build.log" 2>&1; then
    tail -n 50 "$tree/build.log"
    echo "FAIL: the skyvale target does not build in a fresh tree"
    exit 1
fi
echo "built the skyvale target in $(($(date +%s) - start)) s"

run_folder=$tree/bin
expected=(application_options.xml main_menu.xml World.xml data/sound/Drovane.mp3)
shaders=0
for hlsl in "$source"/shaders/*.hlsl; do
    expected+=("$(basename "$hlsl" .hlsl).cso")
    shaders=$((shaders + 1))
done
[ "$shaders" -gt 0 ] || { echo "FAIL: no shader sources found in $source/shaders"; exit 1; }
# Files at the top of data/ go beside the executable, the ones in its subfolders to bin/data/.
while IFS= read -r file; do
    case "$file" in
    CMakeLists.txt) ;;
    */*) expected+=("data/$file") ;;
    *) expected+=("$file") ;;
    esac
done < <(cd "$source/data" && find . -type f -printf '%P\n')

failures=0
[ -x "$run_folder/skyvale" ] || { echo "FAIL: no executable $run_folder/skyvale"; failures=$((failures + 1)); }
for file in "${expected[@]}"; do
    if [ ! -s "$run_folder/$file" ]; then
        echo "FAIL: the run folder lacks $file"
        failures=$((failures + 1))
    fi
done
echo "checked the executable and ${#expected[@]} files ($shaders shaders) in the run folder"
exit $((failures > 0))
