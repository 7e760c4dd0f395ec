#!/usr/bin/env bash
# Checks the Debian package made by CPack: its control data and files, what lintian says of
# it, and that the program it installs starts: from a terminal in a folder with the sample
# catalogue, and as the menu starts it (the desktop entry's Exec and Path in a fresh HOME),
# where it copies the sample into the personal folder and shows its records.
#
#   packaging/check-deb.sh [--chroot] [--deb FILE] [BUILD-DIR]
#
# The package is made with cpack in BUILD-DIR (default build/), or --deb names one made before.
#
# Without --chroot the package is unpacked with dpkg -x into a fresh prefix and run from there
# on this machine's libraries (its dependencies must be installed, which apt-get checks by a
# dry run). With --chroot it is installed with apt-get into a fresh minimal Debian made by
# debootstrap (root and network to the Debian archive needed; the base system is kept in
# ${XDG_CACHE_HOME:-~/.cache}/murvela for the next run), so that its Depends alone must bring
# in everything it needs. Either way the program runs under a private Xvfb.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

mode=prefix
deb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --chroot) mode=chroot; shift ;;
    --deb) deb="$(realpath "$2")"; shift 2 ;;
    *) break ;;
  esac
done
build="$(cd "${1:-${MURVELA_BUILD_DIR:-$here/build}}" && pwd)"

fail() { echo "check-deb: $*" >&2; exit 1; }
cpack="${CPACK:-cpack}"
for tool in "$cpack" dpkg-deb Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

work="$(mktemp -d /tmp/murvela-deb-XXXXXX)"
xvfb_pid=""
program_pid=""
mounts=()
cleanup() {
  set +e
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  # Whatever the installed program left running in the chroot.
  if [ "$mode" = chroot ] && [ -d "$work/root/proc" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$work/root" ] && kill -9 "$pid" 2>/dev/null
    done
  fi
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$deb" ]; then
  echo "== building the package in $build"
  (cd "$build" && "$cpack" -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
  deb="$(ls -t "$build"/murvela_*.deb | head -1)"
fi
echo "   $deb"

echo "== control data and files"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "   Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
files="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for f in ./usr/bin/murvela ./usr/share/applications/murvela.desktop \
         ./usr/share/icons/hicolor/32x32/apps/murvela.png ./usr/share/murvela/org_mat.mdb; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
if grep -q -E '^\./(home|root|tmp|work)/' <<<"$files"; then fail "the package holds build paths"; fi
for f in ./usr/share/doc/murvela/copyright ./usr/share/doc/murvela/changelog.gz ./usr/share/man/man1/murvela.1.gz; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done

if command -v lintian >/dev/null; then
  echo "== lintian"
  # Run as root it says so on stderr; its findings go to stdout.
  lintian --info "$deb" >"$work/lintian.log" 2>/dev/null || true
  sed 's/^/   /' "$work/lintian.log"
  if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
  echo "   no errors"
else
  echo "== lintian is not installed: skipped (scripts/setup.sh installs it)"
fi

# A private X server; its socket is what the program in the chroot reaches too.
start_xvfb() {
  local pipe="$work/displayfd"
  mkfifo "$pipe"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$pipe" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 number <"$pipe" || fail "Xvfb did not start"
  display=":$number"
}

# The layout is measured in the metrics of Times New Roman and Arial: their metric twins must
# be what fontconfig gives for them. $1 runs a command where the program runs.
check_fonts() {
  local face want got
  for face in "Times New Roman:Liberation Serif" "Arial:Liberation Sans"; do
    want="${face#*:}"
    got="$("$@" fc-match -f '%{family}' "${face%%:*}" 2>/dev/null || true)"
    case "$got" in
      *"$want"*) echo "   ${face%%:*} -> $want" ;;
      *) fail "fontconfig gives \"$got\" for ${face%%:*}, not $want (the package must depend on fonts-liberation)" ;;
    esac
  done
  # The record navigator's arrows, and a proportional sans for the dialog font.
  [ -n "$("$@" fc-list ':charset=25c0 25b6' family 2>/dev/null || true)" ] ||
    fail "no font has the navigator's arrows (U+25C0, U+25B6): the package must depend on fonts-dejavu-core"
  got="$("$@" fc-match -f '%{family} %{spacing}' sans-serif 2>/dev/null || true)"
  case "$got" in
    *Mono*|*" 100") fail "the sans-serif font is a monospaced one ($got): the package must depend on fonts-dejavu-core" ;;
    *) echo "   sans-serif -> ${got% *}" ;;
  esac
}

# The visible windows titled `$1` (an extended regular expression).
windows_named() {
  DISPLAY=$display xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}

# Waits until the program shows its main window. With `notice` as $2, a notice titled MURVELA
# must come with it (the copy of the sample into the personal folder), which is answered with
# Return. Then no other notice may follow (a catalogue that does not open, or an empty one,
# is told), the program must still run a moment later, and the grid must show records.
await_window() {
  local pid_check="$1" expect="${2:-}"
  local deadline=$((SECONDS + 60)) ids=""
  while [ $SECONDS -lt $deadline ]; do
    ids="$(windows_named '^MURVELA 2')"
    [ -n "$ids" ] && break
    $pid_check || { cat "$work/program.log"; fail "the program ended before showing its window"; }
    sleep 0.2
  done
  [ -n "$ids" ] || { cat "$work/program.log"; fail "no window within 60 s"; }
  local notice=""
  if [ "$expect" = notice ]; then
    deadline=$((SECONDS + 20))
    while [ $SECONDS -lt $deadline ] && [ -z "$notice" ]; do
      notice="$(windows_named '^MURVELA$')"
      sleep 0.2
    done
    [ -n "$notice" ] || { cat "$work/program.log"; fail "no notice of the copied sample"; }
    echo "   notice shown; answered with Return"
    DISPLAY=$display xdotool windowfocus --sync "$notice" key Return 2>/dev/null || true
  fi
  sleep 2
  $pid_check || { cat "$work/program.log"; fail "the program ended after showing its window"; }
  ids="$(windows_named '^MURVELA 2')"
  local count
  count="$(wc -w <<<"$ids")"
  [ "$count" -eq 1 ] || { cat "$work/program.log"; fail "$count main windows"; }
  [ -z "$(windows_named '^MURVELA$')" ] ||
    { cat "$work/program.log"; fail "the program shows a notice: the catalogue did not open (or is empty)"; }
  local geometry
  geometry="$(DISPLAY=$display xwininfo -id "$ids" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')"
  echo "   window $(DISPLAY=$display xdotool getwindowname "$ids") ($geometry)"
  # The grid's rows below its header (the grid lies at 0,32 and is 537 x 225 pixels at 96 dpi):
  # records put text there; an empty catalogue leaves one blank row.
  local shot="$work/window.png" ink
  DISPLAY=$display import -silent -window "$ids" "$shot" 2>/dev/null || fail "no screenshot of the window"
  ink="$(convert "$shot" -crop 440x150+30+90 +repage -colorspace Gray -threshold 50% -format '%[fx:1-mean]' info:)"
  echo "   ink in the grid's rows: $ink"
  awk -v ink="$ink" 'BEGIN { exit !(ink > 0.01) }' || fail "the grid shows no records"
  cp "$shot" "$build/murvela-deb-check${expect:+-$expect}.png" && echo "   screenshot: $build/murvela-deb-check${expect:+-$expect}.png"
}

# How the menu starts the program: the desktop entry's Exec without its field codes, in its
# Path (none: the launcher's folder, the home folder).
desktop_exec() {
  local entry="$1"
  grep -m1 '^Exec=' "$entry" | sed -e 's/^Exec=//' -e 's/ *%[fFuUdDnNickvm]//g'
}
desktop_path() {
  grep -m1 '^Path=' "$1" | sed -e 's/^Path=//' || true
}

# After the menu start in a fresh HOME: the sample is in the personal folder, unchanged.
check_personal_copy() {
  local copy="$1" sample="$2"
  [ -f "$copy" ] || fail "the menu start made no personal catalogue at ${copy#$work}"
  cmp -s "$copy" "$sample" || fail "the personal catalogue differs from the sample"
  echo "   personal catalogue: ${copy#$work/root} (the sample)"
}

if [ "$mode" = prefix ]; then
  echo "== dependencies resolvable here (apt-get dry run)"
  apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get cannot install the package"; }
  echo "== unpacked into a fresh prefix"
  dpkg -x "$deb" "$work/prefix"
  exe="$work/prefix/usr/bin/murvela"
  missing="$(ldd "$exe" | grep 'not found' || true)"
  [ -z "$missing" ] || fail "libraries not found: $missing"
  if readelf -d "$exe" | grep -q -E 'RPATH|RUNPATH'; then fail "the program carries a run path"; fi
  check_fonts env
  mkdir "$work/user"
  cp "$work/prefix/usr/share/murvela/org_mat.mdb" "$work/user/"
  start_xvfb
  (cd "$work/user" && exec env -i HOME="$work/user" PATH=/usr/bin:/bin DISPLAY="$display" \
     QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$exe") >"$work/program.log" 2>&1 &
  program_pid=$!
  await_window "kill -0 $program_pid"
  kill "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""

  echo "== started as the menu starts it, in a fresh HOME"
  entry="$work/prefix/usr/share/applications/murvela.desktop"
  command -v desktop-file-validate >/dev/null && { desktop-file-validate "$entry" || fail "the desktop entry is not valid"; }
  exec_line="$(desktop_exec "$entry")"
  start_in="$(desktop_path "$entry")"
  echo "   Exec: $exec_line   Path: ${start_in:-(none: the home folder)}"
  mkdir "$work/menu-home"
  (cd "${start_in:-$work/menu-home}" && exec env -i HOME="$work/menu-home" PATH="$work/prefix/usr/bin:/usr/bin:/bin" \
     DISPLAY="$display" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 $exec_line) >"$work/program.log" 2>&1 &
  program_pid=$!
  await_window "kill -0 $program_pid" notice
  check_personal_copy "$work/menu-home/Documents/MURVELA/org_mat.mdb" "$work/prefix/usr/share/murvela/org_mat.mdb"
  echo "check-deb: the package unpacks and its program starts, from a folder and from the menu"
  exit 0
fi

# --chroot: a fresh minimal Debian of the release this machine runs.
command -v debootstrap >/dev/null || fail "debootstrap is missing"
[ "$(id -u)" -eq 0 ] || fail "--chroot needs root"
. /etc/os-release
suite="${VERSION_CODENAME:?}"
mirror="$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
          awk '/^deb /{print $2; exit}' /etc/apt/sources.list)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/murvela"
base="$cache/$suite-minbase.tar"
if [ ! -f "$base" ]; then
  echo "== debootstrap $suite (minbase) from $mirror, kept in $base"
  mkdir -p "$cache"
  debootstrap --variant=minbase "$suite" "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; fail "debootstrap failed"; }
  tar -C "$work/base" -cf "$base.partial" . && mv "$base.partial" "$base"
  rm -rf "$work/base"
fi
echo "== a fresh root from $base"
mkdir "$work/root"
tar -C "$work/root" -xf "$base"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
for m in proc dev tmp/.X11-unix; do
  mkdir -p "$work/root/$m"
done
mount -t proc proc "$work/root/proc"; mounts+=("$work/root/proc")
mount --bind /dev "$work/root/dev"; mounts+=("$work/root/dev")
start_xvfb
mount --bind /tmp/.X11-unix "$work/root/tmp/.X11-unix"; mounts+=("$work/root/tmp/.X11-unix")

echo "== apt-get install ./$(basename "$deb") in the fresh root"
cp "$deb" "$work/root/tmp/murvela.deb"
chroot "$work/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends /tmp/murvela.deb' \
  >"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install failed in the fresh root"; }
chroot "$work/root" dpkg -s murvela | grep -E '^(Status|Version)' | sed 's/^/   /'
check_fonts chroot "$work/root"

echo "== the installed program, started from a user's folder with the sample catalogue"
chroot "$work/root" sh -c 'mkdir -p /home/user && cp /usr/share/murvela/org_mat.mdb /home/user/'
chroot "$work/root" /usr/bin/env -i HOME=/home/user PATH=/usr/bin:/bin DISPLAY="$display" \
  QT_QPA_PLATFORM=xcb LANG=C.UTF-8 sh -c 'cd /home/user && exec murvela' >"$work/program.log" 2>&1 &
program_pid=$!
await_window "kill -0 $program_pid"
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""
# What the program left in the root is killed by the cleanup; this one ended by its signal.

echo "== the installed program, started as the menu starts it, in a fresh HOME"
entry="$work/root/usr/share/applications/murvela.desktop"
exec_line="$(desktop_exec "$entry")"
start_in="$(desktop_path "$entry")"
echo "   Exec: $exec_line   Path: ${start_in:-(none: the home folder)}"
chroot "$work/root" sh -c 'mkdir -p /home/menu-user'
chroot "$work/root" /usr/bin/env -i HOME=/home/menu-user PATH=/usr/bin:/bin DISPLAY="$display" \
  QT_QPA_PLATFORM=xcb LANG=C.UTF-8 sh -c "cd '${start_in:-/home/menu-user}' && exec $exec_line" >"$work/program.log" 2>&1 &
program_pid=$!
await_window "kill -0 $program_pid" notice
check_personal_copy "$work/root/home/menu-user/Documents/MURVELA/org_mat.mdb" "$work/root/usr/share/murvela/org_mat.mdb"
echo "check-deb: the package installs with apt-get in a fresh $suite and its program starts, from a folder and from the menu"
