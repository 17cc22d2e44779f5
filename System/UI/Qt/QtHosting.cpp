/*
 * Plugs the declarative view system into Qt and draws views into images. install() registers,
 * once, the widget factories for hosting, selectable-text and preview views, then hands the shared
 * rendering backend to ViewRenderingBackend on every call. render() builds a view graph measured
 * by that same backend, lays it out and draws its display list.
 */
#include "System/UI/Qt/QtHosting.h"

#include <mutex>

#include "System/AppKit/Qt/QtViewPeer.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/QLPreviewView.h"
#include "System/UI/Qt/QtHostingWidget.h"
#include "System/UI/Qt/QtPreviewWidget.h"
#include "System/UI/Qt/QtRenderingBackend.h"
#include "System/UI/Qt/QtSelectableText.h"
#include "System/UI/ViewGraph.h"

namespace sys {

namespace {

// Made on first use and shared, so layout in render() and the installed backend measure text with
// the same object.
std::shared_ptr<QtRenderingBackend> backend() {
    static auto made = std::make_shared<QtRenderingBackend>();
    return made;
}

}  // namespace

void QtHosting::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        QtViewPeer::registerFactory("NSHostingView", [](NSView& view, QWidget* parent) -> QWidget* {
            return new QtHostingWidget(static_cast<NSHostingView&>(view), parent);
        });
        QtViewPeer::registerFactory("PlatformSelectableText", [](NSView&, QWidget* parent) -> QWidget* {
            return new QtSelectableText(parent);
        });
        QtViewPeer::registerFactory("QLPreviewView", [](NSView& view, QWidget* parent) -> QWidget* {
            return new QtPreviewWidget(static_cast<QLPreviewView&>(view), parent);
        });
    });
    ViewRenderingBackend::install(backend());
}

QImage QtHosting::render(const View& view, std::optional<CGSize> size, CGFloat scale) {
    ViewGraph graph(view, backend()->textMeasurer());
    // An explicit size wins; otherwise the graph is asked for its ideal size under an unspecified
    // proposal.
    CGSize laid = size ? *size : graph.sizeThatFits(ProposedViewSize::unspecified());
    graph.layout(laid);
    return backend()->renderImage(graph.displayList(), scale);
}

}  // namespace sys
