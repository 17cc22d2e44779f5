/*
 * Turns a raw integer back into a state, giving nullopt for anything below inited or above error.
 */
#include "Lumeno/ImgProcessState.h"

namespace lumeno {

std::optional<ImgProcessState> ImgProcessState::fromRawValue(int rawValue) {
    if (rawValue < inited || rawValue > error) return std::nullopt;
    return ImgProcessState(static_cast<Value>(rawValue));
}

}  // namespace lumeno
