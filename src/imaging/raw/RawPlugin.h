// SPDX-License-Identifier: MIT
#pragma once

#include <QImageIOPlugin>

namespace vornet::imaging {

// Offers RawHandler to QImageReader under the format name "raw" only (never
// by content: a RAW file is mostly a TIFF file, and the TIFF reader would
// show its first directory). Built as a static plugin; ensureImageFormats()
// makes sure it is linked and registered.
class RawPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "raw.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

} // namespace vornet::imaging
