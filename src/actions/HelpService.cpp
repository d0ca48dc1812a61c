// SPDX-License-Identifier: MIT
#include "HelpService.h"

namespace vornet::actions {

HelpService::~HelpService() = default;

} // namespace vornet::actions
