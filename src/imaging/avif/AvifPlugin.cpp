// SPDX-License-Identifier: MIT
#include "AvifPlugin.h"

#include "AvifHandler.h"

namespace vornet::imaging {

QImageIOPlugin::Capabilities AvifPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "avif")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen() || !device->isReadable())
        return {};
    return AvifHandler::isAvif(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *AvifPlugin::create(QIODevice *device, const QByteArray &) const
{
    auto *handler = new AvifHandler;
    handler->setDevice(device);
    handler->setFormat(QByteArrayLiteral("avif"));
    return handler;
}

} // namespace vornet::imaging
