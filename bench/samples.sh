# Sample images for the road benchmarks, made with the vips command in the current folder.
# Sourced by bench/quick-action-road.sh and bench/desktop-clipboard.sh.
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
