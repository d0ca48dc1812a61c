// SPDX-License-Identifier: MIT
#pragma once

#include <QImageIOPlugin>

namespace vornet::imaging {

// Offers AvifHandler to QImageReader under the format name "avif", and for
// any device whose content is a HEIF file of the AVIF brands (the HEIF reader
// takes the others). Built as a static plugin; ensureImageFormats() makes sure
// it is linked and registered.
class AvifPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "avif.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

} // namespace vornet::imaging
