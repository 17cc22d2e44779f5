/*
 * Forwards to CorvaleApp's preview test, so both always answer alike.
 */
#include "CorvaleKit/foundation/EnvironmentValuesExt.h"

#include "CorvaleKit/foundation/CorvaleApp.h"

namespace corvale {

bool isPreview() { return CorvaleApp::isXCodePreviewMode(); }

}  // namespace corvale
