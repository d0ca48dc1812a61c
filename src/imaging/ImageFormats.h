// SPDX-License-Identifier: MIT
#pragma once

namespace vornet::imaging {

// Registers the image formats we bring ourselves (PCX, HEIF, camera RAW and
// a scaling WebP reader) with QImageReader.
// Code that decodes pictures calls it first: the call is what makes the
// linker keep the static plugin, whose registration happens at start-up.
// Cheap, and safe to call any number of times from any thread.
void ensureImageFormats();

} // namespace vornet::imaging
