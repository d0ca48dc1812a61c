// SPDX-License-Identifier: MIT
#include "Fonts.h"

#include <QStringList>

namespace vornet::controls {

namespace {

constexpr QLatin1String FormFontFamily("MS Sans Serif");

} // namespace

void installFontSubstitutions()
{
    const QStringList standIns { QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
        QStringLiteral("DejaVu Sans") };
    // Qt keeps substitutions for the whole application and tries them in list order.
    QFont::insertSubstitutions(FormFontFamily, standIns);
    QFont::insertSubstitutions(QStringLiteral("Arial"), standIns);
}

QFont pixelFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont formFont(int pixelSize, bool bold)
{
    return pixelFont(FormFontFamily, pixelSize, bold);
}

} // namespace vornet::controls
