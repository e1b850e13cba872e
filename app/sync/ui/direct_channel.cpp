/*
 * Defines the abstract channel's virtual destructor out of line, as the default.
 */
#include "app/sync/ui/direct_channel.h"

namespace app::sync {

DirectChannel::~DirectChannel() = default;

} // namespace app::sync
