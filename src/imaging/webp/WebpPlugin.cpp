// SPDX-License-Identifier: MIT
#include "WebpPlugin.h"

#include "WebpHandler.h"

namespace vornet::imaging {

// Grants reading to the exact name "libwebp", so a query by content, with an empty format, gets
// nothing; create() returns a WebpHandler the caller owns.
QImageIOPlugin::Capabilities WebpPlugin::capabilities(QIODevice *, const QByteArray &format) const
{
    return format == "libwebp" ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *WebpPlugin::create(QIODevice *device, const QByteArray &) const
{
    auto *handler = new WebpHandler;
    handler->setDevice(device);
    handler->setFormat(QByteArrayLiteral("libwebp"));
    return handler;
}

} // namespace vornet::imaging
