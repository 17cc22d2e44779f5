#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Lumeno/ImgProcessState.h"
#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"
#include "System/Foundation/URL.h"

namespace lumeno {

// One image to process, as views list it: the published fields announce their changes
// through objectWillChange(). Held by shared_ptr. Records are the same record when their ids
// are; they sort by the source file's name.
class ImgTaskVM : public sys::ObservableObject {
public:
    ImgTaskVM(std::string id, sys::URL actionImgURL, sys::URL srcImgURL, int width = 0, int height = 0)
        : id(std::move(id)), actionImgURL(std::move(actionImgURL)), srcImgURL(std::move(srcImgURL)),
          width(width), height(height) {}

    std::string id;
    sys::URL actionImgURL;
    sys::URL srcImgURL;
    sys::Published<std::optional<sys::URL>> resultImgURL{this, std::nullopt};
    sys::Published<ImgProcessState> state{this, ImgProcessState::inited};
    sys::Published<std::string> errorMsg{this, ""};
    sys::Published<bool> dimWarn{this, false};
    int width;
    int height;

    bool operator==(const ImgTaskVM& other) const { return id == other.id; }
    // By the source file's last path component, as plain text.
    bool operator<(const ImgTaskVM& other) const;
    std::size_t hashValue() const { return std::hash<std::string>{}(id); }
};

}  // namespace lumeno

template <>
struct std::hash<lumeno::ImgTaskVM> {
    std::size_t operator()(const lumeno::ImgTaskVM& task) const { return task.hashValue(); }
};
