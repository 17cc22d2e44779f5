#pragma once

#include <memory>

#include "System/AppKit/FileViewerBackend.h"

namespace sys::detail {

class DBusLink;

// The desktop's file manager (org.freedesktop.FileManager1 ShowItems/ShowFolders), handed
// the items as file URIs. A file manager that is neither running nor startable by the bus
// takes nothing, at once; one slower than the time-out to answer is taken to have the
// request, so the workspace never opens a second window beside it.
class DBusFileManager : public FileViewerBackend {
public:
    explicit DBusFileManager(std::shared_ptr<DBusLink> link) : link_(std::move(link)) {}

    bool showItems(const std::vector<URL>& items) override;
    bool showFolders(const std::vector<URL>& folders) override;

private:
    bool show(const char* method, const std::vector<URL>& urls);

    std::shared_ptr<DBusLink> link_;
};

}  // namespace sys::detail
