// SPDX-License-Identifier: MIT
#include "HeifPlugin.h"

#include "HeifHandler.h"

namespace vornet::imaging {

QImageIOPlugin::Capabilities HeifPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "heic" || format == "heif")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen() || !device->isReadable())
        return {};
    const QByteArray found = HeifHandler::formatOf(device);
    // AVIF files are libavif's (AvifPlugin).
    return found.isEmpty() || found == "avif" ? Capabilities() : Capabilities(CanRead);
}

QImageIOHandler *HeifPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new HeifHandler;
    handler->setDevice(device);
    const QByteArray found = format.isEmpty() ? HeifHandler::formatOf(device) : format;
    // Content that matches nothing is still labelled heif, so the handler's format is not left
    // empty.
    handler->setFormat(found.isEmpty() ? QByteArrayLiteral("heif") : found);
    return handler;
}

} // namespace vornet::imaging
