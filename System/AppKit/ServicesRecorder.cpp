/*
 * Stands in for the desktop's notification, power assertion, file viewer, appearance and settings
 * services: each request is added to a record under one mutex and answered with a value a test set
 * beforehand. The readers return copies of the records, so a test can inspect them while other
 * threads keep calling. Assertion cookies count up from 1 and move from the held record to the
 * released one on uninhibit.
 */
#include "System/AppKit/ServicesRecorder.h"

#include <algorithm>

namespace sys {

// Counts every call, so a test can check how often the caller asked.
NotificationBackend::Authorization ServicesRecorder::requestAuthorization() {
    std::lock_guard lock(mutex_);
    ++authorizationRequests_;
    return authorization_;
}

bool ServicesRecorder::post(const DesktopNotification& notification) {
    std::lock_guard lock(mutex_);
    notifications_.push_back(notification);
    return postAnswer_;
}

// A refusal records nothing and uses up no cookie: after cookies 1 and 2, then a refused call, the
// next held assertion still gets 3.
std::optional<std::uint32_t> ServicesRecorder::inhibit(const std::string&, const std::string& reason,
                                                       PowerAssertionKind kind) {
    std::lock_guard lock(mutex_);
    if (!inhibitAnswer_) return std::nullopt;
    const std::uint32_t cookie = nextCookie_++;
    held_.push_back({cookie, reason, kind});
    return cookie;
}

// A cookie not held, including one already released, returns false, so each cookie appears in
// releasedCookies at most once.
bool ServicesRecorder::uninhibit(std::uint32_t cookie) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Inhibition& i) { return i.cookie == cookie; });
    if (it == held_.end()) return false;
    held_.erase(it);
    released_.push_back(cookie);
    return true;
}

// Each call is kept as its own list, so a test sees how items were grouped per request.
bool ServicesRecorder::showItems(const std::vector<URL>& items) {
    std::lock_guard lock(mutex_);
    shownItems_.push_back(items);
    return fileViewerAnswer_;
}

bool ServicesRecorder::showFolders(const std::vector<URL>& folders) {
    std::lock_guard lock(mutex_);
    shownFolders_.push_back(folders);
    return fileViewerAnswer_;
}

std::optional<bool> ServicesRecorder::prefersDarkAppearance() {
    std::lock_guard lock(mutex_);
    return dark_;
}

std::optional<std::string> ServicesRecorder::iconThemeName() {
    std::lock_guard lock(mutex_);
    return iconTheme_;
}

// A later call replaces the observer; of the setters, only setPrefersDarkAppearance runs it.
void ServicesRecorder::observeChanges(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
}

bool ServicesRecorder::openSettings(const URL& address) {
    std::lock_guard lock(mutex_);
    settings_.push_back(address);
    return settingsAnswer_;
}

int ServicesRecorder::authorizationRequests() const {
    std::lock_guard lock(mutex_);
    return authorizationRequests_;
}

std::vector<DesktopNotification> ServicesRecorder::notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::vector<ServicesRecorder::Inhibition> ServicesRecorder::heldAssertions() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::vector<std::uint32_t> ServicesRecorder::releasedCookies() const {
    std::lock_guard lock(mutex_);
    return released_;
}

std::vector<std::vector<URL>> ServicesRecorder::shownItems() const {
    std::lock_guard lock(mutex_);
    return shownItems_;
}

std::vector<std::vector<URL>> ServicesRecorder::shownFolders() const {
    std::lock_guard lock(mutex_);
    return shownFolders_;
}

std::vector<URL> ServicesRecorder::settingsAddresses() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void ServicesRecorder::setAuthorization(Authorization answer) {
    std::lock_guard lock(mutex_);
    authorization_ = std::move(answer);
}

void ServicesRecorder::setPostAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    postAnswer_ = answer;
}

void ServicesRecorder::setInhibitAnswer(bool holds) {
    std::lock_guard lock(mutex_);
    inhibitAnswer_ = holds;
}

void ServicesRecorder::setFileViewerAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    fileViewerAnswer_ = answer;
}

void ServicesRecorder::setSettingsAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    settingsAnswer_ = answer;
}

// The observer is copied under the lock and called after the lock is released, since an observer
// that reads prefersDarkAppearance takes the same mutex. It runs on every call, whether or not the
// value changed.
void ServicesRecorder::setPrefersDarkAppearance(std::optional<bool> dark) {
    std::function<void()> onChange;
    {
        std::lock_guard lock(mutex_);
        dark_ = dark;
        onChange = onChange_;
    }
    if (onChange) onChange();
}

void ServicesRecorder::setIconThemeName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    iconTheme_ = std::move(name);
}

}  // namespace sys
