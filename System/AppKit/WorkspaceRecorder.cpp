/*
 * Records opened URLs and application launches for tests and answers both with one settable value;
 * opened URLs can also be appended, one per line, to a log file.
 */
#include "System/AppKit/WorkspaceRecorder.h"

#include <fstream>

namespace sys {

WorkspaceRecorder::WorkspaceRecorder(std::optional<std::string> logPath)
    : logPath_(std::move(logPath)) {}

bool WorkspaceRecorder::open(const URL& url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    // The file is opened for appending on each call and closed at the end of the statement, so
    // each line is written when open returns.
    if (logPath_) std::ofstream(*logPath_, std::ios::app) << url.absoluteString() << '\n';
    return answer_;
}

bool WorkspaceRecorder::launchApplication(const ProcessLaunch& launch) {
    std::lock_guard lock(mutex_);
    launched_.push_back(launch);
    return answer_;
}

std::vector<ProcessLaunch> WorkspaceRecorder::launchedApplications() const {
    std::lock_guard lock(mutex_);
    return launched_;
}

std::vector<URL> WorkspaceRecorder::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

// The answer and the log path stay as they are.
void WorkspaceRecorder::clear() {
    std::lock_guard lock(mutex_);
    opened_.clear();
    launched_.clear();
}

void WorkspaceRecorder::setAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

}  // namespace sys
