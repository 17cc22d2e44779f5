#!/usr/bin/env bash
# Removes the Lumeno install this script belongs to (installed as <prefix>/lib/lumeno/uninstall.sh),
# as the install's own manifest beside it lists it:
# 1. stops the clipboard helper of this install that runs for you (what it holds leaves the
#    clipboard, as at a logout),
# 2. turns off the quick actions you registered with this install's bundle,
# 3. removes the files the install put there, then the folders it made, when they are empty,
# 4. and says where your settings and log remain (they are yours: nothing of them is removed).
#
#   bash <prefix>/lib/lumeno/uninstall.sh
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$(cd "$here/../.." && pwd)
manifest=$here/install-manifest.txt
if [ ! -f "$manifest" ]; then
  echo "uninstall: no install manifest at $manifest; nothing was removed." >&2
  exit 1
fi

files=() folders=() identifiers=()
while IFS= read -r line; do
  case $line in
    "file "*) files+=("${line#file }") ;;
    "folder "*) folders+=("${line#folder }") ;;
    "identifier "*) identifiers+=("${line#identifier }") ;;
  esac
done <"$manifest"

bundle=$prefix/lib/lumeno/Lumeno.app
status=0

# 1. The helper: selected by the program it runs, so a helper of another install or of a build
# keeps its clipboard. The kernel keeps the first 15 letters of a process's name.
helper=$(readlink -f "$bundle/Contents/MacOS/corvale-clipboard" 2>/dev/null || true)
runs_helper() {
  local exe
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  [ "${exe% (deleted)}" = "$helper" ]
}
helpers=()
if [ -n "$helper" ]; then
  name=$(basename "$helper")
  for proc in /proc/[0-9]*; do
    [ -O "$proc" ] || continue
    read -r comm <"$proc/comm" 2>/dev/null || continue
    [ "$comm" = "${name:0:15}" ] && runs_helper "${proc#/proc/}" && helpers+=("${proc#/proc/}")
  done
fi
if ((${#helpers[@]})); then
  echo "Stopping Lumeno's clipboard helper (process ${helpers[*]}); the image it held leaves the clipboard."
  kill -TERM "${helpers[@]}" 2>/dev/null
  for _ in $(seq 50); do
    left=()
    for pid in "${helpers[@]}"; do runs_helper "$pid" && left+=("$pid"); done
    ((${#left[@]})) || break
    sleep 0.1
  done
  if ((${#left[@]})); then
    echo "The clipboard helper (process ${left[*]}) did not end within 5 seconds; stopping it."
    kill -KILL "${left[@]}" 2>/dev/null
  fi
fi

# 2. The quick actions registered with this bundle: they would start nothing once it is gone.
# A staged install (DESTDIR) has none, and its tool may not run here.
tool=$prefix/bin/corvale-quick-actions
if [ -x "$tool" ] && [ -d "$bundle/Contents/PlugIns" ] && [ -z "${DESTDIR:-}" ]; then
  if ! "$tool" --plug-ins "$bundle/Contents/PlugIns" off all; then
    echo "Some quick actions could not be turned off; see the lines above."
    status=1
  fi
fi

# 3. What the install put there; a folder only when nothing else is in it.
removed=0
for file in "${files[@]}"; do
  if [ -e "$prefix/$file" ] || [ -L "$prefix/$file" ]; then
    rm -f -- "$prefix/$file" && removed=$((removed + 1))
  fi
done
# Deepest first, so a folder is emptied before its parent is tried.
while IFS= read -r folder; do
  case $folder in
    "") ;;
    .) rmdir -- "$prefix" 2>/dev/null ;;
    *) rmdir -- "$prefix/$folder" 2>/dev/null ;;
  esac
done < <(printf '%s\n' "${folders[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
echo "Removed Lumeno from $prefix ($removed files)."

# The list of quick actions this user registered goes with its lock when nothing is left in it.
data=${XDG_DATA_HOME:-}
[[ $data == /* ]] || data=$HOME/.local/share
list=$data/corvale/quick-actions.json
if [ ! -e "$list" ] || grep -q '"registrations": \[\]' "$list"; then
  rm -f -- "$list" "$list.lock"
  rmdir -- "$data/corvale" 2>/dev/null
fi

# 4. What stays: the person's own.
kept=()
for identifier in "${identifiers[@]}"; do
  [ -d "$data/Containers/$identifier" ] && kept+=("$data/Containers/$identifier")
done
if ((${#kept[@]})); then
  echo "Your settings and Lumeno's log (in Data/logs) stay, in:"
  printf '  %s\n' "${kept[@]}"
  printf 'To remove them too: rm -r'
  printf ' %q' "${kept[@]}"
  printf '\n'
fi
store=/tmp/corvale-pasteboard-$(id -u) until="the machine restarts"
if [[ ${XDG_RUNTIME_DIR:-} == /* ]]; then store=$XDG_RUNTIME_DIR/corvale-pasteboard until="you log out"; fi
if [ -d "$store" ]; then
  echo "The images the quick action last copied stay in $store until $until (or: rm -r $(printf %q "$store"))."
fi
exit "$status"
