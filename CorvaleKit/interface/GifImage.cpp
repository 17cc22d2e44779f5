#include "CorvaleKit/interface/GifImage.h"

#include <cstdio>

#include "System/Foundation/Bundle.h"

namespace corvale {

std::optional<sys::URL> GifImage::resourceURL() const {
    auto url = sys::Bundle::main().urlForResource(name, "gif");
    if (!url) {
        std::printf("Cannot get image %s\n", name.c_str());
        std::fflush(stdout);
    }
    return url;
}

std::shared_ptr<sys::QLPreviewView> GifImage::makeNSView() const {
    auto url = resourceURL();
    if (!url) return std::make_shared<sys::QLPreviewView>();
    auto view = sys::QLPreviewView::make(sys::NSRect{}, sys::QLPreviewView::Style::normal);
    if (!view) return std::make_shared<sys::QLPreviewView>();
    view->setAutostarts(true);
    view->setPreviewItem(*url);
    return view;
}

void GifImage::updateNSView(sys::QLPreviewView& view) const {
    // A view made while the file was missing keeps its start setting: only the item changes.
    if (auto url = resourceURL()) view.setPreviewItem(*url);
}

}  // namespace corvale
