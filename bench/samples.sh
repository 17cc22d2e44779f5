# What the road benchmarks share: an X server of their own, and sample images made with the
# vips command in the current folder. Sourced by bench/quick-action-road.sh and
# bench/desktop-clipboard.sh.

start_xvfb() {  # start_xvfb <first> <last>: when DISPLAY is unset, a server on a free number; sets XVFB_PID
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    # Ours once its lock file names it: the socket alone may be another server's.
    for _ in $(seq 100); do
      if [ "$(tr -d ' ' < "/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  echo "no X server could be started on :$1 to :$2" >&2
  return 1
}
make_runtime() {  # make_runtime <work folder>: a private runtime folder for the pasteboard; sets RUNTIME
  # In memory (tmpfs) where the machine offers it, as a desktop's runtime folder is.
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    RUNTIME=$(mktemp -d /dev/shm/corvale-bench-XXXXXX)
  else
    RUNTIME="$1/runtime"
    mkdir -m 700 "$RUNTIME"
  fi
  export XDG_RUNTIME_DIR="$RUNTIME"
}
noise() {  # noise <w> <h> <sigma> <out>: three bands of independent grain around mid-grey
  vips gaussnoise r.v "$1" "$2" --sigma "$3" --mean 128
  vips gaussnoise g.v "$1" "$2" --sigma "$3" --mean 128
  vips gaussnoise b.v "$1" "$2" --sigma "$3" --mean 128
  vips bandjoin "r.v g.v b.v" rgb.v
  vips cast rgb.v rgbu.v uchar
  vips copy rgbu.v "$4" --interpretation srgb
  rm -f r.v g.v b.v rgb.v rgbu.v
}
photo() {  # photo <out>: gradients with grain, as a photograph compresses
  vips xyz xyz.v 4000 3000
  vips extract_band xyz.v x.v 0 && vips extract_band xyz.v y.v 1
  vips gaussnoise n.v 4000 3000 --sigma 6
  vips linear x.v r.v 0.06375 0 && vips add r.v n.v r2.v
  vips linear y.v g.v 0.085 0 && vips add g.v n.v g2.v
  vips add x.v y.v s.v && vips linear s.v b.v 0.0364 0 && vips add b.v n.v b2.v
  vips bandjoin "r2.v g2.v b2.v" rgb.v && vips cast rgb.v rgbu.v uchar
  vips copy rgbu.v "$1" --interpretation srgb
  rm -f ./*.v
}
