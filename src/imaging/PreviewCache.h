// SPDX-License-Identifier: MIT
#pragma once

#include "files/FileStamp.h"
#include "imaging/ImageLoader.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace vornet::imaging {

class Decoding;
class LoadJob;

// Decodes the pictures a view will most likely be asked for next on the
// LoaderService's read-ahead workers, and keeps the last few previews so that
// asking for one of them needs no decoding at all.
//
// A preview is handed out only while it still describes the file: the same
// path, the same file (device and inode), length, modification and change
// times, checked with a fresh stat when it is asked for, and the same target
// size. A preview whose file changed while it was being decoded is thrown
// away. Only pictures that decoded cleanly are kept: a damaged file is left to
// the caller's own decoding, which reports it, unless the caller takes that
// decoding over while it runs (takeOver()).
//
// How far ahead it decodes follows the caller's pace, the pause between a
// wish (made once a picture shows) and the next lookup (the user's next
// step): while those pauses are shorter than a decoding takes, more of the
// wished-for pictures are worth decoding at once, up to one a worker (the
// cores less one); all of them within the process's DecodeBudget. The time
// the caller then spends waiting for a picture is no part of the pace: the
// wait is what a deeper read-ahead shortens.
//
// Workers call loadImage() without progress reports and touch nothing but
// the state this object shares with them, which outlives it. Every public
// function is for the service's thread and never waits for a decoding.
class PreviewCache
{
public:
    // Kept at least, however few are wished for.
    static constexpr int MaxEntries = 8;
    // How many of the wished-for pictures are decoded when the pace is slow
    // or not known yet.
    static constexpr int MinDepth = 2;

    // keep: how many decoded pictures are kept at least (MaxEntries for a
    // small view; a view whose pictures are large keeps fewer); fit: how
    // they are fitted into the view sizes asked for.
    explicit PreviewCache(int keep = MaxEntries, Fit fit = Fit::Stretch);
    // Drops the work not yet started and stops the decodings under way, at
    // their next read; their workers end on their own and keep nothing.
    ~PreviewCache();
    PreviewCache(const PreviewCache &) = delete;
    PreviewCache &operator=(const PreviewCache &) = delete;

    // The pictures wanted next, most likely first, decoded to fit viewSize
    // at devicePixelRatio, as many at once as there are workers (name
    // depth() of them to follow the caller's pace). Replaces the previous
    // wish at once: work queued for a picture no longer wished for is taken
    // back from the pool, and a decoding of one under way is stopped at its
    // next read and its result thrown away. Pictures already kept (and still
    // current) or on their way are not queued again.
    void prefetch(const QStringList &paths, QSize viewSize, qreal devicePixelRatio);

    // The kept preview of path, when it was decoded for this target and the
    // file is still the one it was decoded from: status Loaded, the picture,
    // the header's width and height and the file's length now. Nothing
    // otherwise, and a preview found stale is forgotten. The first lookup
    // after a prefetch() ends a pause of the caller's pace.
    std::optional<LoadResult> lookup(const QString &path, QSize viewSize, qreal devicePixelRatio);

    // The picture asked for while a worker decodes it for this target: a job
    // that follows that decoding (LoaderService::follow()) instead of
    // starting another. Its progress starts where the worker stands, its
    // result comes the moment the worker is done, whatever its status, and
    // where the worker's result cannot stand for a decoding of the file (the
    // file changed meanwhile, or the worker was stopped) the job decodes the
    // file itself.
    //
    // Null when no worker is at it: work still queued or waiting for room is
    // dropped, and the caller decodes it itself. A worker still reading the
    // header is followed.
    std::unique_ptr<LoadJob> takeOver(const QString &path, QSize viewSize, qreal devicePixelRatio);

    // The kept picture of path at whatever size it was decoded for, while the
    // file is still the one it was decoded from (a fresh stat); nothing
    // otherwise. Neither ends a pause of the caller's pace nor forgets a
    // stale picture: for a stand-in until the picture of the size wanted is
    // there.
    std::optional<LoadResult> keptAtAnySize(const QString &path) const;

    // Whether a preview of path is kept, current or not.
    bool holds(const QString &path) const;
    // Whether a worker is decoding path now (has its room, reads the pixels).
    bool decoding(const QString &path) const;
    // No work of this cache is queued or under way: every worker it started
    // has returned from it (taken back, or through with its work).
    bool isIdle() const;

    int threadCount() const;
    // How many pictures ahead are worth wishing for at the pace of the last
    // few steps: MinDepth while the pauses are longer than a decoding takes,
    // more while they are shorter, up to maxDepth().
    int depth() const;
    int maxDepth() const;

private:
    struct State;
    std::shared_ptr<State> mState;
};

} // namespace vornet::imaging
