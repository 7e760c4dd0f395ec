#!/bin/sh
# Screenshots of the running program under Xvfb: the main window with a small mixture, then
# the About window opened by "Info" beside it.
#   ui/screenshot.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR holds app/murvela and shipped/org_mat.mdb (default: build). OUT_DIR (default:
# screenshots) receives start.png (the main window as it starts), main-window.png,
# about-window.png, screen.png, recipe-proposal.png, recipe-window.png, recipe.pdf (the printed recipe sheet) and
# recipe-page.png (that page, with pdftoppm). Needs Xvfb, xdotool and ImageMagick's import.
set -eu

build=$(cd "${1:-build}" && pwd)
out=${2:-screenshots}
program="$build/app/murvela"
catalogue="$build/shipped/org_mat.mdb"
display=${SCREENSHOT_DISPLAY:-:97}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$program" ] || { echo "screenshot.sh: no program at $program" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
[ -f "$catalogue" ] && cp "$catalogue" "$work/org_mat.mdb"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

export DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=${SCREENSHOT_LOCALE:-cs_CZ.UTF-8}
sleep 1
(cd "$work" && exec "$program") &
app=$!

# The first visible window whose name matches, waiting up to ten seconds.
window() {
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "screenshot.sh: no window named $1" >&2
  return 1
}
main=$(window "^MURVELA 2.00")
sleep 1
# Window-relative positions (pixels at 96 dpi) of the controls the script uses.
click() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove "$((X + $2))" "$((Y + $3))" click 1
  sleep 0.3
}
import -window "$main" "$out/start.png"
# A small mixture: insert the first record, give it 10 t, insert it again with 4 t.
click "$main" 34 276    # Vložit
click "$main" 165 336   # the quantity box
xdotool key ctrl+a type --delay 50 "10"
click "$main" 34 276
click "$main" 165 336
xdotool key ctrl+a type --delay 50 "4,5"
sleep 0.5
import -window "$main" "$out/main-window.png"

click "$main" 37 14     # Info
about=$(window "^Autor - ")
sleep 1
import -window "$about" "$out/about-window.png"
import -window root "$out/screen.png"
xdotool windowclose "$about" 2>/dev/null || xdotool windowkill "$about"
sleep 0.5

# The recipe sheet: wheat straw added, its quantity solved for C:N 30 and applied.
click "$main" 100 150   # the straw's row in the grid
click "$main" 34 276    # Vložit
click "$main" 495 14    # Receptura…
recipe=$(window "^Receptura$")
sleep 1
LC_ALL=C.UTF-8 xdotool type --delay 30 "Zakládka 3"
click "$recipe" 22 233  # the straw may change
click "$recipe" 60 632   # Dopočítat
sleep 0.5
import -window "$recipe" "$out/recipe-proposal.png"
click "$recipe" 60 660   # Použít
sleep 0.5
import -window "$recipe" "$out/recipe-window.png"

# Its printed page, saved as PDF through the file dialog, and as a picture when pdftoppm is there.
click "$recipe" 323 717  # Uložit jako PDF…
dialog=$(window "recepturu jako PDF")
sleep 1
xdotool key ctrl+a
LC_ALL=C.UTF-8 xdotool type --delay 20 "$out/recipe.pdf"
xdotool key Return
for _ in $(seq 50); do [ -s "$out/recipe.pdf" ] && break; sleep 0.2; done
sleep 0.5
if command -v pdftoppm >/dev/null; then
  pdftoppm -png -r 80 -singlefile "$out/recipe.pdf" "$out/recipe-page"
fi
echo "screenshots in $out"
