// SPDX-License-Identifier: MIT
#pragma once

#include <QImageIOPlugin>

namespace vornet::imaging {

// Offers HeifHandler to QImageReader under the format names "heic" and
// "heif", and for any device whose content is a HEIF file of another brand
// than AVIF's (AvifPlugin takes those). Built as a
// static plugin; ensureImageFormats() makes sure it is linked and registered.
class HeifPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "heif.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

} // namespace vornet::imaging
