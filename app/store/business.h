#pragma once

#include <optional>
#include <string>

#include "app/store/usage.h"
#include "core/crypto.h"

namespace app {

// The business's own record ("empresa.json").
struct Business {
    std::string name;
    std::optional<core::Bytes> logo;
    Usage usage = Usage::commercial;
};

} // namespace app
