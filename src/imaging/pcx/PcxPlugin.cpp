// SPDX-License-Identifier: MIT
#include "PcxPlugin.h"

#include "PcxHandler.h"

namespace vornet::imaging {

// Recognises PCX by its format name or, when no name is given, by peeking at an open, readable
// device, and creates handlers already tied to their device.
QImageIOPlugin::Capabilities PcxPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "pcx")
        return CanRead;
    // Any other name is refused without looking at the content.
    if (!format.isEmpty() || !device || !device->isOpen() || !device->isReadable())
        return {};
    return PcxHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *PcxPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new PcxHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("pcx") : format);
    return handler;
}

} // namespace vornet::imaging
