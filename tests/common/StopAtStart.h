// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"

#include <atomic>

namespace vornet::test {

// A read-ahead decoding that is always wanted and whose stop flag is set the
// moment it begins on the pixels (its memory claimed), as the loader does
// when the user moves on: a decoder that reads on through the loader's device
// then ends Stopped.
inline imaging::DecodeControl stoppedAtStart(std::atomic<bool> &stop)
{
    imaging::DecodeControl control;
    control.claim = imaging::DecodeControl::Claim::ReadAhead;
    control.stillWanted = [] { return true; };
    control.stop = &stop;
    control.pixelsBegin = [&stop] { stop = true; };
    return control;
}

} // namespace vornet::test
