#include "CorvaleKit/interface/KViewModel.h"

namespace corvale {

KViewModel& KViewModel::shared() {
    static KViewModel* model = new KViewModel();  // lives as long as the process
    return *model;
}

}  // namespace corvale
