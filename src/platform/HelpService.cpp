// SPDX-License-Identifier: MIT
#include "HelpService.h"

namespace vornet::platform {

HelpService::~HelpService() = default;

} // namespace vornet::platform
