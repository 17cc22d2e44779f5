#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/WorkspaceBackend.h"

namespace sys {

// Keeps the URLs it is asked to open, and the applications it is asked to start, instead
// of opening or starting them: the backend of tests and of runs without a desktop. With a
// log file, each URL is also appended there as one line, so a script driving the
// application can see what it opened.
class WorkspaceRecorder : public WorkspaceBackend {
public:
    explicit WorkspaceRecorder(std::optional<std::string> logPath = std::nullopt);

    bool open(const URL& url) override;
    bool launchApplication(const ProcessLaunch& launch) override;

    std::vector<URL> openedURLs() const;
    std::vector<ProcessLaunch> launchedApplications() const;
    void clear();
    // What open() and launchApplication() answer (true unless set), to try callers' failure
    // paths.
    void setAnswer(bool answer);

private:
    mutable std::mutex mutex_;
    std::vector<URL> opened_;
    std::vector<ProcessLaunch> launched_;
    bool answer_ = true;
    std::optional<std::string> logPath_;
};

}  // namespace sys
