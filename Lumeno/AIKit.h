#pragma once

namespace lumeno {

// Declared for the image tools to come; it holds nothing yet.
class AIKit {
public:
    AIKit() = default;
};

}  // namespace lumeno
