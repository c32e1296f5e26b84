#!/usr/bin/env bash
# Files that hold no picture the image-file converter can read, made on the spot for the
# bad-input end-to-end tests of both programs (tests/e2e/{linux,wine}/bad_input.sh): each is
# put in the place of the intermediate BMP file between the save dialog and the conversion.
#
#     source tests/e2e/bad_bmps.sh
#     bad_bmp KIND FILE        # writes FILE; KIND is one of BAD_BMP_KINDS
#
# Kinds:
#     garbage     a line of text
#     empty       no bytes at all
#     truncated   the headers of a 64 x 64 24-bit picture and less than half of its rows
#     wide        a 24-bit picture 2^31 - 1 pixels wide and 1 high, with 16 bytes of pixels:
#                 its one row alone would need 6 GiB
#     huge        100000 x 100000 at 24 bits (30 GB of pixels), with 16 bytes of pixels

BAD_BMP_KINDS=(garbage empty truncated wide huge)

# bad_bmp_headers WIDTH HEIGHT BITS PIXEL_BYTES: a BMP whose headers describe a picture of
# that size, followed by PIXEL_BYTES bytes of grey; the file size field tells the truth.
bad_bmp_headers() {
    perl -e '
        my ($w, $h, $bits, $n) = @ARGV;
        binmode STDOUT;
        print pack("A2 V v v V", "BM", 54 + $n, 0, 0, 54);
        print pack("V l< l< v v V V l< l< V V", 40, $w, $h, 1, $bits, 0, 0, 0, 0, 0, 0);
        print "\x80" x $n;' "$@"
}

bad_bmp() {
    local kind=$1 file=$2
    case $kind in
    garbage) printf 'this is no picture, only a line of text\n' >"$file" ;;
    empty) : >"$file" ;;
    truncated) bad_bmp_headers 64 64 24 6000 >"$file" ;;
    wide) bad_bmp_headers 2147483647 1 24 16 >"$file" ;;
    huge) bad_bmp_headers 100000 100000 24 16 >"$file" ;;
    *)
        printf 'bad_bmps.sh: unknown kind %s\n' "$kind" >&2
        return 1
        ;;
    esac
}

# unreplaceable_targets: existing files that the program must not replace: three in a
# folder where nothing can be created, one that cannot be changed in a writable folder.
# The sourcing script provides $out (its scratch folder), `immutable PATH` (chattr +i,
# undone when the test ends) and `unreplaceable FOLDER EXTENSION` (saves over FOLDER/old.EXT
# and checks the failure message and that the file kept every byte).
unreplaceable_targets() {
    local locked=$out/locked writable=$out/writable extension case
    mkdir -p "$locked" "$writable"
    for extension in jpg bmp png; do
        head -c 4096 /dev/urandom >"$locked/old.$extension"
    done
    head -c 4096 /dev/urandom >"$writable/old.png"
    immutable "$writable/old.png"
    immutable "$locked"
    for case in "$locked|jpg" "$locked|bmp" "$locked|png" "$writable|png"; do
        unreplaceable "${case%|*}" "${case#*|}"
    done
}
