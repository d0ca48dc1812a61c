#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the pictures bench_preview decodes: 24-megapixel (6000 x 4000)
# photographs with fine detail (fractal plasma plus sensor-like noise), as
# many baseline as progressive JPEGs. Needs ImageMagick's convert.
#   bench/make_photos.sh FOLDER [COUNT]      (COUNT of each kind, default 4)
set -euo pipefail

folder=${1:?usage: make_photos.sh FOLDER [COUNT]}
count=${2:-4}
command -v convert >/dev/null || { echo "convert (imagemagick) is needed" >&2; exit 1; }
mkdir -p "$folder"

make_one() {
    local folder=$1 index=$2
    local base="$folder/photo-$index.jpg"
    local progressive="$folder/photo-$index-progressive.jpg"
    if [ ! -s "$base" ]; then
        convert -seed "$index" -size 6000x4000 plasma:fractal -attenuate 0.4 +noise Gaussian \
            -sampling-factor 2x2 -quality 92 "$base.tmp.jpg"
        mv "$base.tmp.jpg" "$base"
    fi
    if [ ! -s "$progressive" ]; then
        convert "$base" -interlace Plane -sampling-factor 2x2 -quality 92 "$progressive.tmp.jpg"
        mv "$progressive.tmp.jpg" "$progressive"
    fi
}
export -f make_one

seq 1 "$count" | xargs -P "$(nproc)" -I{} bash -c 'make_one "$0" "$1"' "$folder" {}
ls -l "$folder"
