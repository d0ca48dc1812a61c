// SPDX-License-Identifier: MIT
#include "imaging/heif/HeifItems.h"

#include <QByteArray>
#include <QHash>
#include <QtEndian>

#include <limits>
#include <optional>
#include <vector>

namespace vornet::imaging {

namespace {

// Far beyond any camera's or phone's item boxes; the pictures themselves are
// in 'mdat'.
constexpr qint64 kMaxMetaBytes = 16 * 1024 * 1024;
// Top-level boxes looked through before 'meta'; a HEIF file has it second.
constexpr int kMaxTopLevelBoxes = 64;

// A cursor over bytes that fails, rather than reads past the end.
class Bytes
{
public:
    explicit Bytes(QByteArrayView view)
        : mView(view)
    {
    }

    bool atEnd() const { return mAt >= mView.size(); }
    qsizetype left() const { return mView.size() - mAt; }

    std::optional<quint32> read(int width)
    {
        if (left() < width)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | quint8(mView[mAt + i]);
        mAt += width;
        return value;
    }

    std::optional<QByteArrayView> take(qsizetype count)
    {
        if (count < 0 || left() < count)
            return std::nullopt;
        const QByteArrayView part = mView.sliced(mAt, count);
        mAt += count;
        return part;
    }

private:
    QByteArrayView mView;
    qsizetype mAt = 0;
};

struct Box
{
    QByteArrayView type;
    QByteArrayView content;
};

// The next box of a box's content; none at the end or when its size does not
// fit in what is left.
std::optional<Box> nextBox(Bytes &bytes)
{
    const auto size = bytes.read(4);
    const auto type = bytes.take(4);
    if (!size || !type)
        return std::nullopt;
    qint64 length = *size;
    qint64 header = 8;
    if (length == 1) {
        const auto high = bytes.read(4);
        const auto low = bytes.read(4);
        if (!high || !low)
            return std::nullopt;
        length = (qint64(*high) << 32) | *low;
        header = 16;
    } else if (length == 0) {
        length = header + bytes.left();
    }
    if (length < header || length - header > bytes.left())
        return std::nullopt;
    const auto content = bytes.take(qsizetype(length - header));
    if (!content)
        return std::nullopt;
    return Box { *type, *content };
}

bool isPicture(QByteArrayView type)
{
    return type == "hvc1" || type == "av01" || type == "grid" || type == "iden" || type == "iovl";
}

bool isDerived(QByteArrayView type)
{
    return type == "grid" || type == "iden" || type == "iovl";
}

// The item types of an 'iinf' box's content (its version and flags read);
// none when malformed. Items of version 0 and 1 have no type: they are files.
std::optional<QHash<quint32, QByteArray>> itemTypes(Bytes content, int version)
{
    const auto count = content.read(version == 0 ? 2 : 4);
    if (!count)
        return std::nullopt;
    QHash<quint32, QByteArray> types;
    while (!content.atEnd()) {
        const auto box = nextBox(content);
        if (!box)
            return std::nullopt;
        if (box->type != "infe")
            continue;
        Bytes infe(box->content);
        const auto infeVersion = infe.read(1);
        if (!infeVersion || !infe.take(3))
            return std::nullopt;
        if (*infeVersion < 2)
            continue;
        const auto id = infe.read(*infeVersion == 2 ? 2 : 4);
        const auto protection = infe.read(2);
        const auto type = infe.take(4);
        if (!id || !protection || !type)
            return std::nullopt;
        const auto known = types.constFind(*id);
        // Two entries of one item that disagree on what it is.
        if (known != types.constEnd() && *known != type->toByteArray())
            return std::nullopt;
        types.insert(*id, type->toByteArray());
    }
    return types;
}

struct Reference
{
    quint32 from = 0;
    std::vector<quint32> to;
};

// The 'dimg' references of an 'iref' box's content; none when malformed.
std::optional<std::vector<Reference>> derivations(Bytes content, int version)
{
    const int width = version == 0 ? 2 : 4;
    std::vector<Reference> found;
    while (!content.atEnd()) {
        const auto box = nextBox(content);
        if (!box)
            return std::nullopt;
        Bytes entry(box->content);
        Reference reference;
        const auto from = entry.read(width);
        const auto count = entry.read(2);
        if (!from || !count)
            return std::nullopt;
        reference.from = *from;
        for (quint32 i = 0; i < *count; ++i) {
            const auto to = entry.read(width);
            if (!to)
                return std::nullopt;
            reference.to.push_back(*to);
        }
        if (box->type == "dimg")
            found.push_back(std::move(reference));
    }
    return found;
}

bool metaSound(QByteArrayView meta)
{
    Bytes bytes(meta);
    if (!bytes.read(4)) // version and flags
        return false;
    std::optional<QHash<quint32, QByteArray>> types;
    std::vector<Reference> references;
    while (!bytes.atEnd()) {
        const auto box = nextBox(bytes);
        if (!box)
            return false;
        if (box->type != "iinf" && box->type != "iref")
            continue;
        Bytes content(box->content);
        const auto version = content.read(1);
        if (!version || !content.take(3))
            return false;
        if (box->type == "iinf") {
            types = itemTypes(content, int(*version));
            if (!types)
                return false;
        } else {
            const auto found = derivations(content, int(*version));
            if (!found)
                return false;
            references.insert(references.end(), found->begin(), found->end());
        }
    }
    if (!types)
        return references.empty();
    for (const Reference &reference : references) {
        if (!isDerived(types->value(reference.from)))
            continue;
        for (const quint32 to : reference.to) {
            if (!isPicture(types->value(to)))
                return false;
        }
    }
    return true;
}

} // namespace

bool derivedItemsSound(QIODevice *device, qint64 origin)
{
    if (!device || device->isSequential())
        return false;
    const qint64 start = device->pos();
    bool sound = false;
    qint64 at = origin;
    for (int i = 0; i < kMaxTopLevelBoxes && device->seek(at); ++i) {
        const QByteArray head = device->read(16);
        if (head.size() < 8)
            break;
        quint64 length = qFromBigEndian<quint32>(head.constData());
        qint64 header = 8;
        if (length == 1) {
            if (head.size() < 16)
                break;
            length = qFromBigEndian<quint64>(head.constData() + 8);
            header = 16;
        } else if (length == 0) {
            length = quint64(device->size() - at);
        }
        if (length < quint64(header) || length > quint64(std::numeric_limits<qint64>::max() - at))
            break;
        if (head.sliced(4, 4) == "meta") {
            const qint64 contentLength = qint64(length) - header;
            if (contentLength > kMaxMetaBytes || !device->seek(at + header))
                break;
            const QByteArray meta = device->read(contentLength);
            sound = meta.size() == contentLength && metaSound(meta);
            break;
        }
        at += qint64(length);
    }
    device->seek(start);
    return sound;
}

} // namespace vornet::imaging
