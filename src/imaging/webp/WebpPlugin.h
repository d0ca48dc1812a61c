// SPDX-License-Identifier: MIT
#pragma once

#include <QImageIOPlugin>

namespace vornet::imaging {

// Offers WebpHandler to QImageReader under the format name "libwebp" only.
// Qt's own WebP plugin answers to "webp" and claims WebP content first, so
// the loader asks for this one by name for still WebP pictures
// (WebpHandler::isStillWebp); animations stay with Qt's. Built as a static
// plugin; ensureImageFormats() makes sure it is linked and registered.
class WebpPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "webp.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

} // namespace vornet::imaging
