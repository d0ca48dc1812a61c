// SPDX-License-Identifier: MIT
#pragma once

#include <QImageIOPlugin>

namespace vornet::imaging {

// Offers PcxHandler to QImageReader under the format name "pcx", and for any
// device whose content starts with a PCX header. Built as a static plugin;
// ensureImageFormats() makes sure it is linked and registered.
class PcxPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "pcx.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

} // namespace vornet::imaging
