#pragma once

#include <string>

namespace lumeno {

// The application's own texts, from the main bundle's "Localizable" strings tables. Each is
// looked up once, at its first use, and kept; a key the tables lack shows as itself. Some keys
// are cut at 31 characters, and are spelled so here.
struct LumenoText {
    LumenoText() = delete;

    static const std::string& textActiveGuide();
    static const std::string& textLumenoFinderNeedActive();
    static const std::string& textStep1ClickButton();
    static const std::string& textFinderPrefPane();
    static const std::string& textStep2SelectQuickAction();
    static const std::string& textStepFinal();
    static const std::string& textInsideFinderSelectFilesThen();
    static const std::string& textSupportSuperResolutionAiEnh();
    static const std::string& textSupportAnimateGifToAnimateW();
    static const std::string& textQuickRivelleDataToClipboa();
    static const std::string& textQuickGetImageHtmlBase64Code();
};

}  // namespace lumeno
