// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageInfo.h"
#include "imaging/ImageLoader.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace vornet::imaging {
class LoadJob;
class PreviewCache;
} // namespace vornet::imaging

namespace vornet::controls {

// Shows one picture fitted to the view on black, with an optional red
// overlay text over it. Its pictures are decoded by the LoaderService on a
// worker; the view takes the result when it comes (loaded()), and its
// progress drives LoaderService::progressed() meanwhile.
//
// With read-ahead on, the pictures named by readAhead() are decoded on worker
// threads; asking for one of them later shows it at once, without progress
// reports, as long as the file is unchanged and the view has its size.
// Asking for one while a worker decodes it follows that decoding, with its
// progress reported, instead of decoding the file a second time.
class ImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    // Shows the file's picture: at once when a current preview of it was
    // read ahead, or once a worker has decoded it (loaded() says when; the
    // picture, info() and loadStatus() stay as they were until then). A name
    // that names no existing file clears the picture and leaves info() as it
    // was. A file that cannot be opened clears it too, and info() becomes
    // 0 x 0 with the length stat reports (0 when stat fails). A file that
    // cannot be read is reported with readFailed(). A decoding still under
    // way for an earlier name is stopped and its result dropped. The empty
    // name clears the picture at once.
    void setFileName(const QString &path);
    QString fileName() const { return mFileName; }
    // The picture named last is still being decoded.
    bool isLoading() const { return bool(mLoading); }
    // Stops the decoding under way, if any: its result is dropped, and the
    // view keeps what it shows.
    void stopLoading();
    // How the last setFileName() ended; Loaded for a read-ahead picture.
    imaging::LoadStatus loadStatus() const { return mLoadStatus; }
    imaging::ImageInfo info() const { return mInfo; }
    QImage picture() const { return mPicture; }

    // Takes the other view's picture as it is: no decoding, no progress
    // reports; info() and fileName() stay as they are. A decoding under way
    // is stopped: the picture given now is the newer one.
    void copyPictureFrom(const ImageView &other);

    // Shows what another view decoded of the file as if setFileName() had
    // read it, scaled down to this view: no decoding, no progress reports,
    // no readFailed() (the other view tells of it) and no loaded(). A
    // decoding under way is stopped, as by copyPictureFrom().
    void showDecoded(const QString &path, const imaging::LoadResult &result);

    // The overlay is set in the forms' font, 13 pixels bold, at (17, 0)
    // unless told otherwise.
    void setOverlayText(const QString &text);
    QString overlayText() const { return mOverlayText; }
    void setOverlayFont(const QFont &font);
    QFont overlayFont() const { return mOverlayFont; }
    // The top left corner of the text.
    void setOverlayPosition(QPoint position);
    QPoint overlayPosition() const { return mOverlayPosition; }

    // Off by default. Switching it off forgets what was read ahead.
    void setReadAheadEnabled(bool enabled);
    bool readAheadEnabled() const { return bool(mPreviews); }
    // The pictures likely to be asked for next, most likely first; replaces
    // the previous ones. Does nothing while read-ahead is off.
    void readAhead(const QStringList &paths);
    // How many pictures ahead are worth naming to readAhead() at the pace it
    // has been called at (see PreviewCache::depth()); 0 while read-ahead is off.
    int readAheadDepth() const;
    // Null while read-ahead is off.
    imaging::PreviewCache *previewCache() const { return mPreviews.get(); }
    // The last setFileName() showed a read-ahead preview: nothing was decoded
    // and no progress was reported.
    bool shownFromReadAhead() const { return mShownFromReadAhead; }

Q_SIGNALS:
    // The picture named by setFileName() is taken (also when it was read
    // ahead or the name led nowhere: then before setFileName() returns).
    void loaded();
    // The file named by setFileName() could not be decoded (damaged, too
    // large, too many scans, too large to decode, unreadable, or a read that
    // failed part-way); formatName and errorText are as in
    // imaging::LoadResult. Emitted after the view has taken what could be
    // read of it, before loaded().
    void readFailed(const QString &formatName, vornet::imaging::LoadStatus status, const QString &errorText);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeResult(imaging::LoadResult result);
    void takeLoaded();

    QImage mPicture;
    QString mFileName;
    imaging::ImageInfo mInfo;
    imaging::LoadStatus mLoadStatus = imaging::LoadStatus::NoFile;
    QString mOverlayText;
    QFont mOverlayFont;
    QPoint mOverlayPosition { 17, 0 };
    std::unique_ptr<imaging::PreviewCache> mPreviews;
    // The decoding of the picture named last, until its result is taken.
    std::unique_ptr<imaging::LoadJob> mLoading;
    bool mShownFromReadAhead = false;
};

} // namespace vornet::controls
