#pragma once

#include "System/Dispatch/DispatchQueue.h"

#include <exception>
#include <functional>
#include <optional>

namespace corvale {

// Task(priority:operation:catch:): starts the operation on the shared pool, never on the
// main thread, at the given priority (none: the standard one). When the operation throws,
// the same task hands the error to `onError`; nothing is thrown further.
void startTask(std::optional<sys::QoS> priority, std::function<void()> operation,
               std::function<void(std::exception_ptr)> onError);

}  // namespace corvale
