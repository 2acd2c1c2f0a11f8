#!/usr/bin/env bash
# Makes the benchmark's ten seal pictures with ImageMagick (Debian's imagemagick): a red seal,
# a ring, a star and lettering, drawn the ways seal pictures come: plain two-colour, smoothed
# edges, scanned (blurred, with noise, up to 256 colours), dithered, interlaced, on a
# transparent ground, small and large. The pictures are kept in this folder; this remakes them.
#
#   bench/pictures/make_seals.sh [FOLDER]
set -euo pipefail
out=${1:-$(dirname "$0")}
convert=$(command -v convert-im6.q16 || command -v convert)

star() {  # CENTRE RADIUS: a five-pointed star's corners
    awk -v c="$1" -v r="$2" 'BEGIN { pi = atan2(0, -1); for (i = 0; i < 10; i++) {
        a = -pi / 2 + i * pi / 5; d = (i % 2) ? r * 0.38 : r;
        printf "%.1f,%.1f ", c + d * cos(a), c + d * sin(a) } }'
}

seal() {  # SIZE FILE OPTIONS...: draws the seal at SIZE and writes FILE with OPTIONS
    local size=$1 file=$2
    shift 2
    local c=$((size / 2)) r=$((size * 45 / 100)) stroke=$((size / 28 + 1))
    "$convert" -size "${size}x${size}" xc:white \
        -fill none -stroke '#c8102e' -strokewidth "$stroke" -draw "circle $c,$c $c,$((c - r))" \
        -strokewidth $((stroke / 2 + 1)) -draw "circle $c,$c $c,$((c - r * 80 / 100))" \
        -fill '#c8102e' -stroke none -draw "polygon $(star "$c" $((size * 18 / 100)))" \
        -font DejaVu-Sans-Bold -pointsize $((size / 12 + 1)) -gravity center \
        -annotate +0+$((size * 28 / 100)) 'VIZIZOVIVE' \
        -annotate +0-$((size * 28 / 100)) 'SEAL 2027' \
        "$@" "$out/$file"
}

seal 400 seal-400-two-colours.gif +antialias -colors 2
seal 400 seal-400-smooth.gif -colors 16
seal 400 seal-400-scanned.gif -blur 0x1.2 -attenuate 0.02 +noise Gaussian -colors 256
seal 300 seal-300-interlaced.gif -colors 8 -interlace GIF
seal 240 seal-240-transparent.gif -colors 4 -transparent white
seal 600 seal-600-smooth.gif -colors 64
seal 150 seal-150-small.gif -colors 4
seal 400 seal-400-dithered.gif -dither FloydSteinberg -colors 8
seal 500 seal-500-scanned.gif -blur 0x2 -attenuate 0.15 +noise Gaussian -colors 128
seal 200 seal-200-plain.gif +antialias -colors 2
