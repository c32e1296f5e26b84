#!/usr/bin/env bash
# The converter against ImageMagick: BMPs that ImageMagick writes (24-bit, 8-, 4- and 1-bit
# palettes, 32-bit with BITFIELDS and a V5 header) are converted to each format, and
# ImageMagick's identify and compare check the results: size, colour type, interlacing,
# sampling factors, quality, and the pixels (exact for BMP and PNG, close for JPEG).
# Usage: imagemagick_test.sh PATH/TO/imageconv_tool
set -euo pipefail
tool=$1
command -v identify >/dev/null && command -v compare >/dev/null ||
    { echo "ImageMagick is missing (package imagemagick)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=0 failures=0
check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
        passes=$((passes + 1))
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}
declare -A reports # identify -verbose of each file, made once: it takes a while
has() { # file, text expected in identify -verbose
    if [ -z "${reports[$1]:-}" ]; then
        reports[$1]=$(identify -verbose "$1") || return 1
    fi
    grep -qF -- "$2" <<<"${reports[$1]}" || { echo "  '$2' not in identify -verbose $1"; return 1; }
}
same_pixels() { # a, b: every pixel equal
    local ae
    ae=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [ "$ae" = 0 ] || { echo "  $ae pixels differ"; return 1; }
}
close_pixels() { # a, b: PSNR at least 40 dB
    local psnr
    psnr=$(compare -metric PSNR "$1" "$2" null: 2>&1) || true
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }' ||
        { echo "  PSNR $psnr dB"; return 1; }
}

# A picture with flat areas, hard edges and a gradient, 97 x 61 (odd: rows need padding).
convert -size 97x61 gradient:'#2050c0-#f0e0a0' \
    -fill '#101010' -draw 'rectangle 10,10 40,14' -draw 'rectangle 10,20 60,21' \
    -fill '#e01010' -draw 'rectangle 50,30 90,50' -fill white -draw 'point 5,5' \
    "$work/picture.png"
convert "$work/picture.png" -type TrueColor BMP3:"$work/src24.bmp"
convert "$work/picture.png" -colors 200 -type Palette -compress None BMP3:"$work/src8.bmp"
convert "$work/picture.png" -colors 16 -type Palette -compress None BMP3:"$work/src4.bmp"
convert "$work/picture.png" -colors 200 -type Palette -compress RLE BMP3:"$work/rle8.bmp"
convert "$work/picture.png" -monochrome BMP3:"$work/src1.bmp"
convert "$work/picture.png" -alpha set BMP:"$work/src32.bmp"

for src in src24 src8 src4 src1 src32; do
    in=$work/$src.bmp
    echo "== $src.bmp: $(identify -format '%z-bit %r' "$in")"

    check "$src to PNG" "$tool" png "$in" "$work/$src.png" >/dev/null
    check "$src PNG: 97x61" has "$work/$src.png" "Geometry: 97x61+0+0"
    check "$src PNG: colour type 2" has "$work/$src.png" "png:IHDR.color_type: 2 (Truecolor)"
    check "$src PNG: 8 bits" has "$work/$src.png" "png:IHDR.bit_depth: 8"
    check "$src PNG: Adam7" has "$work/$src.png" "png:IHDR.interlace_method: 1 (Adam7 method)"
    check "$src PNG: same pixels" same_pixels "$in" "$work/$src.png"

    check "$src to BMP" "$tool" bmp "$in" "$work/$src.out.bmp" >/dev/null
    check "$src BMP: 97x61" has "$work/$src.out.bmp" "Geometry: 97x61+0+0"
    check "$src BMP: same pixels" same_pixels "$in" "$work/$src.out.bmp"

    check "$src to JPEG" "$tool" jpg "$in" "$work/$src.jpg" >/dev/null
    check "$src JPEG: 97x61" has "$work/$src.jpg" "Geometry: 97x61+0+0"
    check "$src JPEG: quality 100" has "$work/$src.jpg" "Quality: 100"
    check "$src JPEG: 4:4:4" has "$work/$src.jpg" "jpeg:sampling-factor: 1x1,1x1,1x1"
    check "$src JPEG: sRGB" has "$work/$src.jpg" "Colorspace: sRGB"
    check "$src JPEG: not progressive" has "$work/$src.jpg" "Interlace: None"
    check "$src JPEG: close pixels" close_pixels "$in" "$work/$src.jpg"
done

# Run-length encoded BMPs are not read: -3, and no file.
refused() { # format
    local out
    out=$("$tool" "$1" "$work/rle8.bmp" "$work/refused.$1") && return 1
    [ "$out" = -3 ] && [ ! -e "$work/refused.$1" ] || { echo "  result $out"; return 1; }
}
for format in jpg bmp png; do
    check "RLE8 BMP to $format: -3" refused "$format"
done

check "grey JPEG" "$tool" gray-jpg "$work/src24.bmp" "$work/grey.jpg" >/dev/null
check "grey JPEG: grey colour space" has "$work/grey.jpg" "Colorspace: Gray"
check "grey JPEG: one component" has "$work/grey.jpg" "jpeg:sampling-factor: 1x1"

# The BMP header: ImageMagick would accept many layouts; check the bytes of ours.
hdr=$(od -An -tu1 -N54 -v "$work/src24.out.bmp" | tr -s ' \n' ' ')
stride=$(((97 * 3 + 3) / 4 * 4))
size=$((54 + 61 * stride))
expect=" 66 77 $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) 0 0 0 0 0 54 0 0 0"
expect+=" 40 0 0 0 97 0 0 0 61 0 0 0 1 0 24 0$(printf ' 0%.0s' {1..24}) "
check "BMP headers byte for byte" test "$hdr" = "$expect"

echo "imagemagick: $passes passed, $failures failed"
[ "$failures" = 0 ]
