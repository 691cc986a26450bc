# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks: real photographs from Debian's wallpaper packages at the sizes a benchmark
# needs, ImageMagick's resource policy for large pictures, the tools a benchmark needs, the machine's
# load, and medians.

# Five photographs of lomiri-wallpapers-16.04 and -20.04 (scripts/install-deps.sh bench): a dragonfly
# among leaves against the sky (4224 x 3168), a bird on bark before a blurred garden (6028 x 3391), a
# forest stream (3088 x 2056), mountains under clouds above a meadow (3264 x 2448), a sunset over hills
# (4272 x 2848).
photographs=(Dragonfly_by_Bolly Kleiber_by_Lukas_Baubkus life_by_Aitzol_Berasategi picosdeeuropa_by_Aitzol_Berasategi
             sunset_by_Aitzol_Berasategi)
wallpapers=/usr/share/backgrounds

# magick_policy DIR: ImageMagick's limits raised for every convert-im6.q16 after it, so that a large
# picture stays in memory (its stock policy sends one of 48 megapixels to a disk cache, which takes
# minutes) and ImageMagick is timed at its best.
magick_policy() {
  mkdir -p "$1"
  cat >"$1/policy.xml" <<'EOF'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
EOF
  export MAGICK_CONFIGURE_PATH=$1
}

# photograph_source NAME: the path of the wallpaper package's photograph NAME; exits when it is missing.
photograph_source() {
  local file="$wallpapers/$1.jpg"
  if [ ! -s "$file" ]; then
    echo "$(basename "$0"): $file is missing (scripts/install-deps.sh bench installs the wallpaper packages)" >&2
    exit 1
  fi
  echo "$file"
}

# photograph NAME WIDTH HEIGHT OUT: photograph NAME scaled to cover WIDTH x HEIGHT and cropped about its
# centre to that size, upright and without metadata, written once to OUT as JPEG of quality 90, PNG or
# BMP, as OUT's extension says. Needs magick_policy first for the largest sizes.
photograph() {
  local source out=$4
  [ -s "$out" ] && return 0
  source=$(photograph_source "$1")
  local format=${out##*.}
  case $format in
    jpg) format=JPEG ;;
    png) format=PNG24 ;;
    bmp) format=BMP3 ;;
  esac
  convert-im6.q16 "$source" -auto-orient -strip -resize "$2x$3^" -gravity center -extent "$2x$3" \
    -quality 90 "$format:$out.tmp"
  mv "$out.tmp" "$out"
}

# require_tools HINT TOOL...: exits, naming the first missing tool and HINT (where to get it), unless
# every TOOL is a command or a program's path.
require_tools() {
  local hint=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$(basename "$0" .sh): $tool is missing ($hint)" >&2
      exit 1
    fi
  done
}

# load_note: the machine's load averages over 1, 5 and 15 minutes, and its cores.
load_note() {
  read -r one five fifteen _ </proc/loadavg
  echo "load average $one, $five, $fifteen on $(nproc) cores"
}

# median: the median of the numbers on standard input, one a line (the lower middle of an even count).
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
