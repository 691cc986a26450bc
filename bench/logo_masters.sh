# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that measure backgrounds and edges: make_logo_masters DIR draws the four
# lossless logo masters with ImageMagick on a transparent canvas (a logo meant for white, one for a
# colour, one with white inside it, and thin anti-aliased lines), and `background` names the colour each
# one lies on.
make_logo_masters() {
  local dir=$1 font=DejaVu-Sans-Bold
  convert-im6.q16 -size 480x320 xc:none -fill '#1f4e9c' -draw 'roundrectangle 40,60 200,260 24,24' \
    -fill '#f28c28' -draw 'circle 330,150 330,60' -fill '#333333' -font $font -pointsize 40 \
    -annotate +226+300 'Logo' "$dir/white.png"
  convert-im6.q16 -size 480x320 xc:none -fill '#ffd23f' -draw 'roundrectangle 40,60 200,260 24,24' \
    -fill '#ee4266' -draw 'circle 330,150 330,60' -fill '#ffffff' -font $font -pointsize 40 \
    -annotate +226+300 'Logo' "$dir/colour.png"
  convert-im6.q16 -size 480x320 xc:none -fill '#cc2222' -draw 'circle 240,160 240,30' -fill white -font $font \
    -pointsize 84 -annotate +150+190 'AB' -draw 'rectangle 200,215 280,235' "$dir/inside.png"
  convert-im6.q16 -size 480x320 xc:none -fill none -stroke '#1b998b' -strokewidth 1.5 \
    -draw 'circle 120,160 120,60' -draw 'line 250,40 450,290' -draw 'line 250,290 450,60' \
    -stroke '#8e44ad' -strokewidth 0.8 -draw 'ellipse 350,160 90,40 0,360' -stroke none -fill '#222222' \
    -font DejaVu-Sans -pointsize 13 -annotate +40+300 'thin anti-aliased lines and small text' "$dir/thin.png"
}
declare -A background=([white]='#ffffff' [colour]='#2a6f97' [inside]='#ffffff' [thin]='#ffffff')
