// SPDX-License-Identifier: MIT
#include "common/ColourFixtures.h"
#include "common/FormatFixtures.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"

#include "imaging/ImageFormats.h"
#include "imaging/ImageLoader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet::imaging;
using namespace vornet::test;

namespace {

// What LittleCMS and Qt may differ by, in levels of 255: their curves are
// tables of different lengths.
constexpr int kTolerance = 3;

QByteArray rewritten(const QByteArray &file, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = file.indexOf(from);
    if (at < 0 || from.size() != to.size())
        return {};
    QByteArray out = file;
    out.replace(at, from.size(), to);
    return out;
}

// A PNG chunk, with its CRC.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : type + data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    char word[4];
    QByteArray chunk;
    qToBigEndian(quint32(data.size()), word);
    chunk.append(word, 4);
    chunk.append(type).append(data);
    qToBigEndian(crc, word);
    return chunk.append(word, 4);
}

// The PNG with the chunk put in right after its header chunk.
QByteArray withPngChunk(const QByteArray &png, const QByteArray &chunk)
{
    constexpr qsizetype afterHeader = 8 + 25;
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

} // namespace

// The decode door shows every picture in sRGB: one whose file carries a
// wide-gamut profile is converted from it, as LittleCMS converts it; every
// other picture keeps the numbers its decoder gives, bit for bit.
class ColourProfileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    QString path(const QString &name) const { return QDir(mDir.path()).filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        ensureImageFormats();
    }

    void convertsFromTheEmbeddedProfile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("space");
        // EXIF Orientation, for the JPEG; the raw file's own, for the DNG.
        QTest::addColumn<int>("orientation");
        QTest::newRow("jpg, ProPhoto") << "jpg"
                                       << "ProPhoto" << 1;
        QTest::newRow("jpg, Adobe RGB") << "jpg"
                                        << "Adobe RGB" << 1;
        QTest::newRow("jpg, Display P3") << "jpg"
                                         << "Display P3" << 1;
        QTest::newRow("jpg, Adobe RGB, turned") << "jpg"
                                                << "Adobe RGB" << 6;
        QTest::newRow("png, Adobe RGB") << "png"
                                        << "Adobe RGB" << 1;
        QTest::newRow("png, ProPhoto") << "png"
                                       << "ProPhoto" << 1;
        QTest::newRow("tif, Display P3") << "tif"
                                         << "Display P3" << 1;
        QTest::newRow("tif, ProPhoto") << "tif"
                                       << "ProPhoto" << 1;
        QTest::newRow("webp, Adobe RGB") << "webp"
                                         << "Adobe RGB" << 1;
        QTest::newRow("webp, Display P3") << "webp"
                                          << "Display P3" << 1;
        QTest::newRow("heic, Display P3 profile") << "heic"
                                                  << "Display P3" << 1;
        QTest::newRow("heic, ProPhoto profile") << "heic"
                                                << "ProPhoto" << 1;
        QTest::newRow("heic, Display P3 nclx") << "heic"
                                               << "nclx" << 1;
        QTest::newRow("avif, Adobe RGB profile") << "avif"
                                                 << "Adobe RGB" << 1;
        QTest::newRow("avif, Display P3 nclx") << "avif"
                                               << "nclx" << 1;
        QTest::newRow("dng preview, ProPhoto") << "dng"
                                               << "ProPhoto" << 1;
        QTest::newRow("dng preview, Display P3, turned") << "dng"
                                                         << "Display P3" << 6;
    }

    void convertsFromTheEmbeddedProfile()
    {
        QFETCH(QString, format);
        QFETCH(QString, space);
        QFETCH(int, orientation);
        const bool nclx = space == QLatin1String("nclx");
        const QColorSpace colours = nclx ? QColorSpace(QColorSpace::DisplayP3) : wideSpace(space);
        QImage patches = makeColourPatches();
        if (!nclx)
            patches.setColorSpace(colours);
        const QString file
            = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').replace(',', '-')
                + QLatin1Char('.') + format);
        if (format == QLatin1String("jpg") && orientation != 1) {
            QVERIFY(writeFile(file, withExifOrientation(jpegBytes(patches, 100), quint16(orientation))));
        } else if (format == QLatin1String("dng") && orientation != 1) {
            DngParts parts;
            parts.jpegPreview = jpegBytes(patches, 100);
            parts.orientation = quint16(orientation);
            QVERIFY(writeFile(file, makeDng(parts)));
        } else {
            const QString failed = writeTagged(file, patches, format);
            if (!failed.isEmpty())
                QFAIL(qPrintable(failed));
        }

        // TIFF orientation 6 is a quarter turn clockwise.
        const QImage stored = asStored(file, format == QLatin1String("dng") && orientation == 6 ? 1 : 0);
        QVERIFY(!stored.isNull());
        QString failure;
        const QImage expected = srgbByLittleCms(stored, colours, mDir.path(), &failure);
        if (!failure.isEmpty())
            QFAIL(qPrintable(failure));

        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(result.picture.size(), stored.size());
        QVERIFY2(largestDifference(result.picture, expected) <= kTolerance,
            qPrintable(QStringLiteral("differs from LittleCMS by %1")
                           .arg(largestDifference(result.picture, expected))));
        // The profile changes what is shown, beyond any rounding.
        QVERIFY2(largestDifference(stored, expected) > 4 * kTolerance,
            qPrintable(QString::number(largestDifference(stored, expected))));
    }

    // The example of a photo editor's export: pure red stored in ProPhoto
    // shows as (179, 70, 26) unconverted; converted, it is sRGB's red.
    void proPhotoRedIsRed()
    {
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        red.setColorSpace(QColorSpace::SRgb);
        red.convertToColorSpace(QColorSpace::ProPhotoRgb);
        QCOMPARE(red.pixel(0, 0), qRgb(179, 70, 26));
        const QString file = path(QStringLiteral("red.png"));
        QVERIFY(red.save(file, "png"));
        const LoadResult result = loadImage(file, QSize(32, 24), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        const QRgb shown = result.picture.pixel(16, 12);
        QVERIFY2(
            qRed(shown) >= 254 && qGreen(shown) <= 2 && qBlue(shown) <= 3, qPrintable(QColor(shown).name()));
    }

    // Untagged, sRGB, a profile no reader takes, or a PNG's lone gAMA chunk:
    // the picture is shown as decoded, never refused.
    void keepsOtherPicturesAsDecoded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Whether Qt's reader gives it a colour space: a profile read, and
        // found sRGB, or the gamma of a lone gAMA chunk.
        QTest::addColumn<bool>("tagged");
        QImage patches = makeColourPatches();
        QImage srgb = patches;
        srgb.setColorSpace(QColorSpace::SRgb);
        QImage tagged = patches;
        tagged.setColorSpace(QColorSpace::AdobeRgb);
        const QByteArray profile = tagged.colorSpace().iccProfile();
        const QByteArray broken = brokenProfile(profile);
        const auto encoded = [](const QImage &picture, const char *format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, format, 100);
            return bytes;
        };
        QTest::newRow("jpg, untagged") << "plain.jpg" << encoded(patches, "jpeg") << false;
        QTest::newRow("jpg, sRGB") << "srgb.jpg" << encoded(srgb, "jpeg") << true;
        QTest::newRow("jpg, sRGB as cameras embed it")
            << "camera-srgb.jpg" << withJpegIccProfile(encoded(patches, "jpeg"), srgbProfileWithTables())
            << true;
        QTest::newRow("jpg, broken profile")
            << "broken.jpg" << rewritten(encoded(tagged, "jpeg"), profile, broken) << false;
        QTest::newRow("tif, broken profile")
            << "broken.tif" << rewritten(encoded(tagged, "tiff"), profile, broken) << false;
        QTest::newRow("webp, broken profile")
            << "broken.webp" << rewritten(encoded(tagged, "webp"), profile, broken) << false;
        QTest::newRow("png, untagged") << "plain.png" << encoded(patches, "png") << false;
        // As ImageMagick and others write it: gamma 1/2.2, no profile.
        QByteArray gamma(4, '\0');
        qToBigEndian(quint32(45455), gamma.data());
        QTest::newRow("png, gAMA only")
            << "gamma.png" << withPngChunk(encoded(patches, "png"), pngChunk("gAMA", gamma)) << true;
    }

    void keepsOtherPicturesAsDecoded()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tagged);
        QVERIFY(!bytes.isEmpty());
        const QString file = path(name);
        QVERIFY(writeFile(file, bytes));
        QCOMPARE(QImage(file).colorSpace().isValid(), tagged);
        const QImage stored = asStored(file);
        QVERIFY(!stored.isNull());

        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(largestDifference(result.picture, stored), 0);
    }

    void keepsHeicWithABrokenProfileAsDecoded()
    {
        const QString file = path(QStringLiteral("broken.heic"));
        const QByteArray broken = brokenProfile(QColorSpace(QColorSpace::AdobeRgb).iccProfile());
        const QString failed = encodeHeicInColours(file, makeColourPatches(), broken);
        if (!failed.isEmpty())
            QFAIL(qPrintable(failed));
        const QImage stored = asStored(file);
        QVERIFY(!stored.isNull());
        const LoadResult result = loadImage(file, QSize(), 1.0, {});
        QCOMPARE(result.status, LoadStatus::Loaded);
        QCOMPARE(largestDifference(result.picture, stored), 0);
    }

    // At the preview's size the picture is converted too: each patch shows
    // the colour it has at full size.
    void convertsAtThePreviewSize()
    {
        QImage patches = makeColourPatches().scaled(512, 256);
        patches.setColorSpace(QColorSpace::DisplayP3);
        const QString file = path(QStringLiteral("scaled.jpg"));
        QVERIFY(patches.save(file, "jpeg", 100));
        const LoadResult whole = loadImage(file, QSize(), 1.0, {});
        const LoadResult preview = loadImage(file, QSize(128, 128), 1.0, {});
        QCOMPARE(preview.status, LoadStatus::Loaded);
        QCOMPARE(preview.picture.size(), QSize(128, 64));
        for (int patch = 0; patch < 8; ++patch) {
            const QPoint centre((patch % 4) * 32 + 16, (patch / 4) * 32 + 16);
            const QImage small = preview.picture.copy(QRect(centre, QSize(1, 1)));
            const QImage large = whole.picture.copy(QRect(centre * 4, QSize(1, 1)));
            QVERIFY2(largestDifference(small, large) <= kTolerance, qPrintable(QString::number(patch)));
        }
    }
};

VORNET_TEST(ColourProfileTest)
#include "tst_colourprofile.moc"
