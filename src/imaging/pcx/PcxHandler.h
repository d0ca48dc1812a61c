// SPDX-License-Identifier: MIT
#pragma once

#include "PcxHeader.h"

#include <QImageIOHandler>

#include <optional>

namespace vornet::imaging {

// Reads ZSoft PCX pictures: 1-bit, 2- and 4-bit packed, 2- to 4-plane
// planar, 8-bit with its 256-colour palette and 24/32-bit, run-length
// encoded or stored.
//
// The device is read in moderate chunks as the picture is decoded, so a
// device that counts what has been read sees the file consumed gradually.
// The picture is allocated only after its size has passed Qt's allocation
// limit. Data that ends early makes read() fail, as Qt's readers do, but the
// image it was given still receives every complete row decoded before the
// end; the rows after it hold zero bytes (colour index 0, or black). A viewer
// can show that much of a damaged file.
class PcxHandler : public QImageIOHandler
{
public:
    PcxHandler() = default;

    bool canRead() const override;
    bool read(QImage *image) override;

    // Size and ImageFormat come from the header alone; nothing is decoded.
    QVariant option(ImageOption option) const override;
    bool supportsOption(ImageOption option) const override;

    // Looks at the header without consuming it.
    static bool canRead(QIODevice *device);

private:
    const std::optional<PcxHeader> &peekHeader() const;

    mutable std::optional<PcxHeader> mHeader;
    mutable bool mHeaderLooked = false;
};

} // namespace vornet::imaging
