#pragma once

namespace corvale {

// EnvironmentValues.isPreview: the code runs in the design-time preview canvas
// (XCODE_RUNNING_FOR_PREVIEWS is exactly "1"), the same test as
// CorvaleApp::isXCodePreviewMode().
bool isPreview();

}  // namespace corvale
