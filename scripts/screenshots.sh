#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the pictures in docs/screenshots/ under Xvfb: the main window of the
# real program, its large view, a compare of four pictures and its dialogs, on a folder of pictures generated here
# and a settings file made for the occasion, in English and in each language
# of translations/ (docs/screenshots/de/). The user's own settings file is
# never read or written.
#
#   scripts/screenshots.sh [program]
#
# program defaults to a Release build in build-screenshots/; pass
# /usr/bin/vornet to picture the installed package instead. The dialog pictures
# always come from the build's tests/vornet_screenshots.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps

build="$root/build-screenshots"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORNET_BUILD_TESTS=ON -DVORNET_BUILD_BENCH=OFF
cmake --build "$build" --target vornet vornet_screenshots
program="${1:-$build/src/vornet}"
shooter="$build/tests/vornet_screenshots"
out="$root/docs/screenshots"
mkdir -p "$out"

# The folder names show in the main window, so they are fixed and readable.
demo=/tmp/vornet-demo
if [ -e "$demo" ] && [ ! -e "$demo/.made-by-vornet-screenshots" ]; then
    echo "$demo exists and was not made by this script; move it away first" >&2
    exit 1
fi
rm -rf "$demo"
mkdir -p "$demo/config" "$demo/Holiday" "$demo/Sorted/Keep" "$demo/Sorted/Family" \
    "$demo/Sorted/Print" "$demo/Sorted/Archive"
touch "$demo/.made-by-vornet-screenshots"
trap 'rm -rf "$demo"' EXIT

# landscape NAME SIZE SKY-TOP SKY-BOTTOM SUN HILLS NEAR-HILLS SEED
landscape() {
    local name=$1 size=$2 top=$3 bottom=$4 sun=$5 hills=$6 near=$7 seed=$8
    local w=${size%x*} h=${size#*x}
    convert -size "$size" "gradient:$top-$bottom" \
        \( -size "$size" -seed "$seed" plasma:grey40-grey60 -blur 0x6 \) -compose softlight -composite \
        -fill "$sun" -draw "circle $((w * 3 / 4)),$((h / 4)) $((w * 3 / 4 + h / 10)),$((h / 4))" \
        -fill "$hills" -draw "polygon 0,$h 0,$((h * 3 / 5)) $((w / 4)),$((h * 2 / 5)) $((w / 2)),$((h * 3 / 5)) $((w * 3 / 4)),$((h / 2)) $w,$((h * 2 / 3)) $w,$h" \
        -fill "$near" -draw "polygon 0,$h 0,$((h * 4 / 5)) $((w / 3)),$((h * 7 / 10)) $((w * 2 / 3)),$((h * 17 / 20)) $w,$((h * 3 / 4)) $w,$h" \
        -quality 88 "$demo/Holiday/$name"
}
landscape beach.jpg 1024x768 '#1e90ff' '#bfefff' '#fff3a0' '#f4d58d' '#2aa9c9' 11
landscape forest.jpg 800x600 '#6fb1e8' '#e0f4ff' '#ffe066' '#3c8d2f' '#1f5e22' 12
landscape harbour.jpg 1280x960 '#4a6fa5' '#c9d6ea' '#ffffff' '#7d8ca3' '#27496d' 13
landscape meadow.jpg 640x480 '#87ceeb' '#f0fff0' '#ffd700' '#9acd32' '#6b8e23' 14
landscape mountains.jpg 1024x683 '#3a7bd5' '#d0e8ff' '#fffbe0' '#8b8f99' '#4b5320' 15
landscape night.jpg 800x600 '#0b1026' '#2b3a67' '#f5f3ce' '#1c2541' '#0b132b' 16
landscape sunset.jpg 1200x800 '#ff7e5f' '#feb47b' '#fff2b3' '#8e3b46' '#4c1e3c' 17
landscape tulips.jpg 600x800 '#8ec5fc' '#e0c3fc' '#fff7ae' '#e63946' '#2d6a4f' 18
# The target Keep already holds a sunset.jpg (another picture), so filing the
# folder's sunset.jpg there opens the duplicate dialog.
cp "$demo/Holiday/sunset.jpg" "$demo/Sorted/Keep/sunset.jpg"
convert "$demo/Sorted/Keep/sunset.jpg" -modulate 85,140,80 -flop "$demo/Sorted/Keep/sunset.jpg"

cat > "$demo/config/VORN32.INI" <<INI
[Screen Position]
Top=0
Left=0
[Options]
Delete On Convert=0
Show Statistics=1
Use Targets=1
Extended File Formats=0
[Other]
Current Directory=$demo/Holiday
[Targets]
Move Files=0
Target 1 Name=Keep
Target 1 Directory=$demo/Sorted/Keep
Target 2 Name=Family
Target 2 Directory=$demo/Sorted/Family
Target 3 Name=Print
Target 3 Directory=$demo/Sorted/Print
Target 4 Name=Archive
Target 4 Directory=$demo/Sorted/Archive
[Statistics]
Total Files Deleted=37
Total Space Deleted=41.25
Total Files Transfered=112
Total Space Transfered=198.5
INI

cat > "$demo/shoot.sh" <<'SHOOT'
set -euo pipefail
program=$1 shooter=$2 out=$3 demo=$4
title="Vornet 1.25e-32"
"$program" &
pid=$!
# Wait (at most 20 s) for the window, then until two grabs a second apart
# match, so the preview has been decoded and drawn.
for _ in $(seq 40); do
    xwininfo -name "$title" >/dev/null 2>&1 && break
    sleep 0.5
done
if ! xwininfo -name "$title" >/dev/null 2>&1; then
    echo "the main window did not appear" >&2
    kill "$pid"
    exit 1
fi
# Pick sunset.jpg as a user does: click the first name in the file list, then
# step down to the seventh.
window=$(xdotool search --name "^$title\$" | head -n 1)
xdotool mousemove --window "$window" 30 145 click 1
sleep 1
xdotool key --delay 200 Down Down Down Down Down Down
previous=
for _ in $(seq 20); do
    sleep 1
    import -window "$title" "$demo/main.png"
    current=$(md5sum <"$demo/main.png")
    [ "$current" = "$previous" ] && break
    previous=$current
done
# Enter in the file list opens the large view of sunset.jpg, full screen. A
# mouse movement brings its bar up; it fades 2 s after the last one.
xdotool key Return
previous=
for _ in $(seq 20); do
    sleep 1
    xdotool mousemove 640 500 sleep 0.2 mousemove 650 510
    sleep 0.3
    import -window root "$demo/large.png"
    current=$(md5sum <"$demo/large.png")
    [ "$current" = "$previous" ] && break
    previous=$current
done
# C and + + compare four pictures side by side, 2 x 2; the bars come with
# the sharpness figures and the mark of the sharpest once they are worked out.
xdotool key --delay 400 c plus plus
previous=
for _ in $(seq 20); do
    sleep 1
    import -window root "$demo/compare.png"
    current=$(md5sum <"$demo/compare.png")
    [ "$current" = "$previous" ] && break
    previous=$current
done
xdotool key Escape
sleep 0.5
xdotool key Escape
sleep 0.5
kill "$pid"
wait "$pid" || true
convert "$demo/main.png" -strip "$out/main-window.png"
echo "$out/main-window.png"
# Half size, so that the picture stays small enough for the README.
convert "$demo/large.png" -resize 50% -strip "$out/large-view.png"
echo "$out/large-view.png"
convert "$demo/compare.png" -resize 50% -strip "$out/compare.png"
echo "$out/compare.png"
# The shooter closes each dialog itself; the limit only guards against a dialog
# that never opens or never closes.
# The browser opens on the folder the program was started in.
cd "$demo/Sorted"
timeout 120 "$shooter" "$demo/dialogs" sunset.jpg Keep
for f in "$demo"/dialogs/*.png; do
    convert "$f" -strip "$out/$(basename "$f")"
    echo "$out/$(basename "$f")"
done
SHOOT
# The main window reads the settings file above; closing it writes that file,
# not the user's. Once in English (C.UTF-8) into docs/screenshots/, and once
# in each language translated (LANG=de_DE.UTF-8) into docs/screenshots/de/,
# to see that every text fits its place.
# shoot LANG OUT
shoot() {
    local lang=$1 folder=$2
    rm -rf "$demo/dialogs"
    mkdir -p "$demo/dialogs" "$folder"
    # The totals are written with the locale's decimal separator.
    local point=.
    [ "$(LC_ALL=$lang locale decimal_point 2>/dev/null)" = , ] && point=,
    sed -E "s/^(Total Space [A-Za-z]+=[0-9]+)\.([0-9]+)$/\1$point\2/" \
        "$demo/config/VORN32.INI.made" >"$demo/config/VORN32.INI"
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" XDG_CONFIG_HOME="$demo/config" HOME="$demo" \
        xvfb-run -a -s "-screen 0 1280x1024x24" bash "$demo/shoot.sh" "$program" "$shooter" "$folder" "$demo"
}
cp "$demo/config/VORN32.INI" "$demo/config/VORN32.INI.made"
shoot C.UTF-8 "$out"
for ts in "$root"/translations/vornet_*.ts; do
    language=$(basename "$ts" .ts)
    language=${language#vornet_}
    [ "$language" = en ] && continue
    locale=$(locale -a | grep -i "^${language}_.*\.utf-\?8$" | head -n 1)
    if [ -z "$locale" ]; then
        echo "no UTF-8 locale for $language on this machine; its screenshots are left out" >&2
        continue
    fi
    shoot "$locale" "$out/$language"
done
