/*
 * Expands each alert key into a namespace-level getter whose text is looked up once and kept.
 */
#include "CorvaleKit/foundation/KitAlertTexts.h"

#include "CorvaleKit/foundation/KitLocalizedString.h"

namespace corvale {

#define CORVALE_KIT_ALERT_TEXT_DEFINE(key) CORVALE_KIT_TEXT(, key)
CORVALE_KIT_ALERT_TEXT_KEYS(CORVALE_KIT_ALERT_TEXT_DEFINE)
#undef CORVALE_KIT_ALERT_TEXT_DEFINE

}  // namespace corvale
