#!/usr/bin/env bash
# Runs a command and fails when it changed what it must leave alone: the person's home and the
# tests' guard home in the build folder.
#
#   bash scripts/home-guard.sh GUARD_HOME -- COMMAND [ARG...]
#
# Exits with the command's status, or 3 when the command ended well but changed something,
# after naming each change. What is compared, cheaply (file names, sizes and times; no content):
# - every file below the places our programs write (sandbox containers, the quick actions'
#   list and the file managers' script folders, an install in ~/.local, the pasteboard store)
#   and below the guard home;
# - the names in the home itself and in the first level of its data, configuration, cache and
#   state folders, so a new folder anywhere there shows too.
set -uo pipefail

if (($# < 3)) || [ "$2" != "--" ]; then
  echo "usage: $0 GUARD_HOME -- COMMAND [ARG...]" >&2
  exit 2
fi
guard=$1
shift 2

# An XDG variable counts only when it holds an absolute path, as our programs read it.
xdg() {
  local value=${!1:-}
  if [[ $value == /* ]]; then echo "$value"; else echo "$HOME/$2"; fi
}
data=$(xdg XDG_DATA_HOME .local/share)
config=$(xdg XDG_CONFIG_HOME .config)
cache=$(xdg XDG_CACHE_HOME .cache)
state=$(xdg XDG_STATE_HOME .local/state)
store=/tmp/corvale-pasteboard-$(id -u)
[[ ${XDG_RUNTIME_DIR:-} == /* ]] && store=$XDG_RUNTIME_DIR/corvale-pasteboard

whole=("$data/Containers" "$data/corvale" "$data/nautilus/scripts" "$data/nemo/actions"
       "$data/kio/servicemenus" "$data/applications" "$data/icons/hicolor/scalable/apps"
       "$config/caja/scripts" "$config/Thunar" "$HOME/.local/bin" "$HOME/.local/lib/lumeno"
       "$store" "$guard")

snapshot() {
  {
    find "${whole[@]}" -printf '%y %s %T@ %p\n' 2>/dev/null
    find "$HOME" -mindepth 1 -maxdepth 1 -printf '%y %p\n' 2>/dev/null
    find "$data" "$config" "$cache" "$state" -mindepth 1 -maxdepth 1 -printf '%y %p\n' 2>/dev/null
  } | LC_ALL=C sort -u
}

before=$(snapshot)
status=0
"$@" || status=$?
after=$(snapshot)

if [ "$before" != "$after" ]; then
  echo
  echo "The run changed what it must leave alone (the home: $HOME; the guard home: $guard):"
  diff <(echo "$before") <(echo "$after") | sed -n 's/^< /  gone or changed: /p; s/^> /  new or changed:  /p'
  ((status == 0)) && status=3
fi
exit "$status"
