#!/usr/bin/env bash
# The Windows build of the host tool under Wine, against the native build.
#
#   tools_host_wine.sh same NATIVE_TOOL WIN32_TOOL ARGS...
#       both builds exit alike and print the same standard output, byte for byte
#   tools_host_wine.sh refused NATIVE_TOOL WIN32_TOOL TEXT ARGS...
#       the Windows build refuses the run: status 2, nothing on standard
#       output, TEXT on standard error
#
# Either way the run leaves nothing behind: no staged folder, no per-program
# Windows version, no driver keys that were not there before.
# Exit 77 (skipped) when the native tool has not been built.
set -u
mode=$1 native=$2 win32=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

driver_keys() {
  local k
  for k in 'HKLM\System\CurrentControlSet\Services\Zendrat' 'HKLM\System\CurrentControlSet\Services\Class\Zendrat' \
           'HKCU\Software\Wine\AppDefaults'; do
    wine reg query "$k" /s </dev/null 2>/dev/null | grep -i -e zendrat -e vestoq-host | tr -d '\r' | sort
  done
}
leftovers() {
  find "${WINEPREFIX:?}/drive_c" -maxdepth 7 -name 'vestoq-host-*' 2>/dev/null
}

keys_before=$(driver_keys)
case "$mode" in
  same)
    if [ ! -x "$native" ]; then
      echo "skipped: the native tool $native has not been built (build the native preset first)"
      exit 77
    fi
    "$native" "$@" >"$work/native.out" 2>"$work/native.err"
    native_status=$?
    wine "$win32" "$@" </dev/null >"$work/win32.out" 2>"$work/win32.err"
    win32_status=$?
    failed=0
    if [ "$native_status" != "$win32_status" ]; then
      echo "exit status: native $native_status, Windows $win32_status"
      failed=1
    fi
    if ! cmp -s "$work/native.out" "$work/win32.out"; then
      echo "standard output differs (native first):"
      diff "$work/native.out" "$work/win32.out" | head -40
      failed=1
    fi
    if [ ! -s "$work/win32.out" ]; then
      echo "the Windows build printed nothing"
      failed=1
    fi
    [ "$failed" = 0 ] || { echo "--- native stderr"; cat "$work/native.err"; echo "--- Windows stderr"; cat "$work/win32.err"; }
    ;;
  refused)
    text=$1
    shift
    wine "$win32" "$@" </dev/null >"$work/win32.out" 2>"$work/win32.err"
    win32_status=$?
    failed=0
    [ "$win32_status" = 2 ] || { echo "exit status $win32_status, expected 2"; failed=1; }
    [ ! -s "$work/win32.out" ] || { echo "standard output not empty:"; head -5 "$work/win32.out"; failed=1; }
    grep -qF -- "$text" "$work/win32.err" || { echo "standard error lacks: $text"; cat "$work/win32.err"; failed=1; }
    ;;
  *)
    echo "usage: $0 same|refused ..."
    exit 2
    ;;
esac
left=$(leftovers)
[ -z "$left" ] || { echo "left behind: $left"; failed=1; }
keys_after=$(driver_keys)
[ "$keys_before" = "$keys_after" ] || {
  echo "registry changed by the run:"
  diff <(echo "$keys_before") <(echo "$keys_after")
  failed=1
}
exit "$failed"
