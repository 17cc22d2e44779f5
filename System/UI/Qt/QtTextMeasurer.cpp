/*
 * Caches measurements as a least-recently-used map: cache_ maps each key to its result and to the
 * key's node in order_, whose front is the key used most recently. The layout itself runs outside
 * the lock, so two threads may measure the same key at once, and only the first one stores its
 * result.
 */
#include "System/UI/Qt/QtTextMeasurer.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstdio>

#include "System/UI/Qt/detail/QtText.h"

namespace sys {

namespace {

std::string cacheKey(const std::string& text, const Font::Resolved& font, std::optional<CGFloat> width,
                     std::optional<int> lineLimit) {
    char head[160];
    // Font fields, width and line limit form the head, with -1 standing for an absent width or
    // limit, and the text follows unbounded.
    std::snprintf(head, sizeof head, "%s|%g|%d|%d|%d|%g|%d|", font.family.c_str(), font.size, static_cast<int>(font.weight),
                  static_cast<int>(font.design), font.italic ? 1 : 0, width ? *width : -1.0, lineLimit.value_or(-1));
    return head + text;
}

}  // namespace

TextMeasurer::Result QtTextMeasurer::measure(const std::string& text, const Font::Resolved& font,
                                             std::optional<CGFloat> width, std::optional<int> lineLimit) {
    const std::string key = cacheKey(text, font, width, lineLimit);
    {
        std::lock_guard lock(mutex_);
        if (auto found = cache_.find(key); found != cache_.end()) {
            // splice moves the hit to the front without invalidating the iterator stored in
            // cache_.
            order_.splice(order_.begin(), order_, found->second.second);
            return found->second.first;
        }
    }
    // Laid out without holding the lock, so other measurements can proceed in the meantime.
    detail::QtTextLines lines(text, font, width, lineLimit);
    Result result{CGSize{lines.width(), lines.height()}, lines.lineCount(), lines.truncated()};
    std::lock_guard lock(mutex_);
    // Another thread may have stored this key while the lock was free; its entry is kept as it is.
    if (cache_.count(key)) return result;
    // At capacity, the least recently used key at the back of order_ is evicted.
    if (cache_.size() >= capacity) {
        cache_.erase(order_.back());
        order_.pop_back();
    }
    order_.push_front(key);
    cache_.emplace(key, std::make_pair(result, order_.begin()));
    return result;
}

CGFloat QtTextMeasurer::lineHeight(const Font::Resolved& font) {
    return QFontMetricsF(detail::qtFont(font)).lineSpacing();
}

}  // namespace sys
