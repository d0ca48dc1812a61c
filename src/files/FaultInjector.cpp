// SPDX-License-Identifier: MIT
#include "FaultInjector.h"

namespace vornet::files {

FaultInjector::~FaultInjector() = default;

} // namespace vornet::files
