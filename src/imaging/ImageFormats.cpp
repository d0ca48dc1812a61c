// SPDX-License-Identifier: MIT
#include "ImageFormats.h"

#include <QtPlugin>

// Registers the plugin when this file's object is linked in, which the
// reference to ensureImageFormats() from decoding code guarantees.
Q_IMPORT_PLUGIN(PcxPlugin)
Q_IMPORT_PLUGIN(HeifPlugin)
Q_IMPORT_PLUGIN(AvifPlugin)
Q_IMPORT_PLUGIN(RawPlugin)
Q_IMPORT_PLUGIN(WebpPlugin)

namespace vornet::imaging {

void ensureImageFormats() { }

} // namespace vornet::imaging
