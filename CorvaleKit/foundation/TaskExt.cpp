/*
 * Queues the operation on the global dispatch queue for the given priority, or the standard one
 * when none is given. An empty operation does nothing. Anything the operation throws goes to
 * onError, or is dropped when no handler is set.
 */
#include "CorvaleKit/foundation/TaskExt.h"

namespace corvale {

void startTask(std::optional<sys::QoS> priority, std::function<void()> operation,
               std::function<void(std::exception_ptr)> onError) {
    sys::DispatchQueue::global(priority.value_or(sys::QoS::standard))
        .async([operation = std::move(operation), onError = std::move(onError)] {
            try {
                if (operation) operation();
            } catch (...) {
                if (onError) onError(std::current_exception());
            }
        });
}

}  // namespace corvale
