/*
 * Defines each text accessor from one macro, fetching the localized string for its own key from
 * the main bundle.
 */
#include "Lumeno/LumenoText.h"

#include "System/Foundation/Bundle.h"

namespace lumeno {

// #key turns the accessor's name into the lookup key, and the function-local static runs the
// lookup once, thread-safely, on the first call.
#define LUMENO_TEXT(key)                                                          \
    const std::string& LumenoText::key() {                                        \
        static const std::string text = sys::Bundle::main().localizedString(#key); \
        return text;                                                              \
    }

LUMENO_TEXT(textActiveGuide)
LUMENO_TEXT(textLumenoFinderNeedActive)
LUMENO_TEXT(textStep1ClickButton)
LUMENO_TEXT(textFinderPrefPane)
LUMENO_TEXT(textStep2SelectQuickAction)
LUMENO_TEXT(textStepFinal)
LUMENO_TEXT(textInsideFinderSelectFilesThen)
LUMENO_TEXT(textSupportSuperResolutionAiEnh)
LUMENO_TEXT(textSupportAnimateGifToAnimateW)
LUMENO_TEXT(textQuickRivelleDataToClipboa)
LUMENO_TEXT(textQuickGetImageHtmlBase64Code)

#undef LUMENO_TEXT

}  // namespace lumeno
