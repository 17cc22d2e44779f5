#pragma once

#include <vector>

#include "System/AppKit/NSSavePanel.h"

namespace sys {

// A panel where the person picks existing files or folders.
class NSOpenPanel : public NSSavePanel {
public:
    NSOpenPanel();

    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Symbolic links among the chosen items are replaced by what they point to.
    bool resolvesAliases = true;
    bool isAccessoryViewDisclosed = false;

    // Every chosen item, after OK.
    const std::vector<URL>& urls() const { return urls_; }

    PanelRequest request() const override;

protected:
    void accept(const PanelAnswer& answer) override;
};

}  // namespace sys
