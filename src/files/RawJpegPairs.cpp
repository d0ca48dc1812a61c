// SPDX-License-Identifier: MIT
#include "RawJpegPairs.h"

#include <QHash>

#include <array>

namespace vornet::files {

namespace {

// The RAW formats the extended list shows.
constexpr std::array RawExtensions { "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef", "srw" };
// JPEG before HEIF: where a camera wrote both beside its RAW, the JPEG is
// the one that stands for the shot.
constexpr std::array RenderedExtensions { "jpg", "jpeg", "heic", "heif" };

// The part after the last ".", empty when there is none or it is the first
// character (".profile" has no extension).
QStringView extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QStringView() : QStringView(name).mid(dot + 1);
}

QStringView baseOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QStringView(name) : QStringView(name).left(dot);
}

template <std::size_t N> int rankOf(const std::array<const char *, N> &extensions, QStringView extension)
{
    if (extension.isEmpty())
        return -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (extension.compare(QLatin1String(extensions[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

template <std::size_t N> int rankIn(const std::array<const char *, N> &extensions, const QString &name)
{
    return rankOf(extensions, extensionOf(name));
}

} // namespace

bool RawJpegPairs::isRawName(const QString &name)
{
    return rankIn(RawExtensions, name) >= 0;
}

bool RawJpegPairs::isRenderedName(const QString &name)
{
    return rankIn(RenderedExtensions, name) >= 0;
}

QList<ListedPicture> RawJpegPairs::of(const QStringList &names)
{
    // Per base: the first RAW, and the rendered file that takes it (the best
    // ranked, the first of that rank).
    struct Candidates
    {
        qsizetype raw = -1;
        qsizetype rendered = -1;
        int rank = 0;
    };
    QHash<QStringView, Candidates> bases;
    bases.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const QStringView extension = extensionOf(name);
        if (rankOf(RawExtensions, extension) >= 0) {
            Candidates &c = bases[baseOf(name)];
            if (c.raw < 0)
                c.raw = i;
        } else if (const int rank = rankOf(RenderedExtensions, extension); rank >= 0) {
            // ".jpg" and ".jpeg" are one kind, as are ".heic" and ".heif".
            const int kind = rank / 2;
            Candidates &c = bases[baseOf(name)];
            if (c.rendered < 0 || kind < c.rank) {
                c.rendered = i;
                c.rank = kind;
            }
        }
    }
    // partnerOf[i]: the RAW that entry i stands for; hidden[i]: a RAW that
    // another entry stands for.
    QList<qsizetype> partnerOf(names.size(), -1);
    QList<bool> hidden(names.size(), false);
    for (const Candidates &c : std::as_const(bases)) {
        if (c.raw >= 0 && c.rendered >= 0) {
            partnerOf[c.rendered] = c.raw;
            hidden[c.raw] = true;
        }
    }
    QList<ListedPicture> entries;
    entries.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (hidden.at(i))
            continue;
        entries.append({ names.at(i), partnerOf.at(i) >= 0 ? names.at(partnerOf.at(i)) : QString() });
    }
    return entries;
}

QString RawJpegPairs::renamedPartner(const QString &partnerName, const QString &newName)
{
    const QStringView extension = extensionOf(partnerName);
    const QString base = baseOf(newName).toString();
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension.toString();
}

} // namespace vornet::files
