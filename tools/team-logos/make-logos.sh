#!/usr/bin/env bash
# Draws the page's team logos: a rounded square in the team's colour with its
# initials, 64 x 64 pixels, saved as web/team-logos/<slug>.webp. The images
# are our own artwork and are committed; run this by hand after changing the
# table below (the slugs must match web/team-logos.js).
#
# Needs Debian's imagemagick, webp and fonts-dejavu-core.
#   tools/team-logos/make-logos.sh [output folder]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../web/team-logos}
font=/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf
im=$(command -v convert-im6.q16 || command -v magick || command -v convert)
for tool in "$im" cwebp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install imagemagick webp)" >&2; exit 1; }
done
[ -f "$font" ] || { echo "missing: $font (apt-get install fonts-dejavu-core)" >&2; exit 1; }

# slug, initials, background, text colour
teams=(
  "furia FUR #1c1c1c #f2f2f2"       "mouz MZ #d3213b #ffffff"
  "spirit TS #e8e8e8 #151515"       "vitality VIT #f6d33d #141414"
  "falcons FAL #0f7a4a #ffffff"     "aurora AUR #3a2d7a #f6c94a"
  "betboom BB #e3242b #ffffff"      "natus-vincere NAVI #f5d90a #141414"
  "the-mongolz MGZ #c9302c #f8e08e" "nemiga NEM #1f6fd1 #ffffff"
  "fut FUT #7f3fbf #ffffff"         "g2 G2 #202020 #e3393c"
  "parivision PV #ff6a13 #141414"   "legacy LGC #2b5fd9 #ffffff"
  "1win 1W #1b2b8c #ffffff"         "liquid TL #0c223f #7fd1ff"
  "mibr MIBR #1e1e1e #f4f4f4"       "ninjas-in-pyjamas NIP #ffe03a #151515"
  "eternal-fire EF #b3121f #ffd24a" "9z 9Z #5a2ca0 #ffffff"
  "astralis AST #c8102e #ffffff"    "faze FZ #e4002b #141414"
  "m80 M80 #111111 #c7f000"         "100-thieves 100 #c8102e #ffffff"
  "fnatic FNC #ff5900 #141414"      "heroic HRC #27272f #ffffff"
  "b8 B8 #2e2e2e #ffcc00"           "flyquest FQ #0f6b3f #e0f5e9"
  "hotu HOTU #8a1c1c #ffffff"       "gamerlegion GL #0b1e3a #f0c419"
  "big BIG #111b3b #ffffff"         "magic MGC #6b2fbf #ffffff"
  "tyloo TYL #d81e2c #ffffff"       "luminosity LG #1f49d1 #ffffff"
  "lynn-vision LVG #111111 #e9c46a" "dendele DND #2c7da0 #ffffff"
  "imperial IMP #1a1a1a #f0b400"    "envy NV #1a3e8c #ffffff"
  "sangal SGL #7e1f2b #ffffff"      "sinners SIN #0d0d0d #e63946"
  "alliance ALL #ffffff #1d1d1d"    "wildcard WC #e05d1e #ffffff"
  "inner-circle IC #3b3b98 #ffffff" "nrg NRG #1d1d1d #ff5c00"
  "jijiehao JJH #b22222 #ffe066"    "private PRV #404040 #ffffff"
  "5star 5S #ffb703 #1a1a1a"        "bc-game BC #17a34a #ffffff"
  "pain PAIN #e30613 #ffffff"       "bbl BBL #1b1b1b #f6a821"
  "chinggis-warriors CW #2f4f8f #ffd166" "bb-team BBT #264653 #ffffff"
  "gosh GSH #8e44ad #ffffff"        "pvision PVS #0b8f8f #ffffff"
  "the-one ONE #111111 #f0f0f0"
)

mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for row in "${teams[@]}"; do
  read -r slug text background ink <<<"$row"
  # Longer initials get a smaller size so that they fit the square.
  case ${#text} in
    1|2) size=30 ;;
    3) size=23 ;;
    *) size=17 ;;
  esac
  "$im" -size 64x64 xc:none \
    -fill "$background" -stroke '#00000055' -strokewidth 2 -draw 'roundrectangle 1,1 62,62 12,12' \
    -stroke none -fill "$ink" -font "$font" -pointsize "$size" -gravity center -annotate +0+1 "$text" \
    "$tmp/$slug.png"
  cwebp -quiet -q 80 -alpha_q 80 -m 6 "$tmp/$slug.png" -o "$out/$slug.webp"
done
echo "${#teams[@]} logos in $out"
