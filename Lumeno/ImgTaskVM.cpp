/*
 * Plain string order on the file names, so "B.png" sorts before "a.png".
 */
#include "Lumeno/ImgTaskVM.h"

namespace lumeno {

bool ImgTaskVM::operator<(const ImgTaskVM& other) const {
    return srcImgURL.lastPathComponent() < other.srcImgURL.lastPathComponent();
}

}  // namespace lumeno
