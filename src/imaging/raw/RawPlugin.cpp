// SPDX-License-Identifier: MIT
#include "RawPlugin.h"

#include "RawHandler.h"

namespace vornet::imaging {

// Claims reading for the exact name "raw" without looking at the device, and hands out a new
// RawHandler, bound to device and format, which the caller owns.
QImageIOPlugin::Capabilities RawPlugin::capabilities(QIODevice *, const QByteArray &format) const
{
    return format == "raw" ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *RawPlugin::create(QIODevice *device, const QByteArray &) const
{
    auto *handler = new RawHandler;
    handler->setDevice(device);
    handler->setFormat(QByteArrayLiteral("raw"));
    return handler;
}

} // namespace vornet::imaging
