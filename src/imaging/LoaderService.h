// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QRunnable;

namespace vornet::imaging {

class LoadJob;
class LoaderService;

// What to decode, and at what size (see loadImage()).
struct LoadRequest
{
    QString path;
    // Empty: the picture's own size.
    QSize viewSize;
    qreal devicePixelRatio = 1;
    Fit fit = Fit::Stretch;
};

// One decoding on a worker of the LoaderService, shared by the service, the
// worker, whoever started it and whoever follows it; it outlives all of
// them that let go of it first. Its flags may be read on any thread.
class Decoding : public std::enable_shared_from_this<Decoding>
{
public:
    const LoadRequest &request() const { return mRequest; }

    // No longer wanted: a claim still waiting for room gives up, and the
    // next read fails, so that the decoding ends Stopped.
    void stop() { mStop = true; }
    bool isStopped() const { return mStop; }
    // The share of the file read so far, 0..99; -1 before the first report.
    qint32 progress() const { return mProgress; }
    // It has its room in the decode budget and decodes the pixels.
    bool decodesPixels() const { return mPixels; }
    // Its claim of the budget could not go at once: it waits for room.
    bool waitsForRoom() const { return mWaitsForRoom; }
    bool isDone() const;
    // A job follows it (LoaderService::follow()).
    bool isFollowed() const { return mFollowed; }

    // For the work on the worker: the control of its loadImage() call, whose
    // stop, progress and the start of its pixels are this decoding's.
    DecodeControl control(
        DecodeControl::Claim claim, qint64 rank = 0, std::function<bool()> stillWanted = {}) const;
    // The progress reports of that call; a follower hears them.
    ProgressCallback progressReports() const;
    // Its claim waits for room (asked by stillWanted).
    void noteWaitingForRoom() { mWaitsForRoom = true; }

private:
    friend class LoaderService;
    friend class LoadJob;
    struct Core;
    Decoding(std::shared_ptr<Core> core, LoadRequest request);
    void notePixels(DecodeControl::Claim claim) const;
    // On the worker, once the work is through.
    void finish(std::optional<LoadResult> result);
    // On the service's thread: follower follows it from now on.
    void attach(LoadJob *follower);
    void detach();

    const std::shared_ptr<Core> mCore;
    const LoadRequest mRequest;
    std::atomic<bool> mStop { false };
    mutable std::atomic<qint32> mProgress { -1 };
    mutable std::atomic<bool> mPixels { false };
    std::atomic<bool> mWaitsForRoom { false };
    // A follower waits for its reports; set and cleared on the service's
    // thread, under mMutex.
    std::atomic<bool> mFollowed { false };
    // A report of its progress is on its way to the service's thread.
    mutable std::atomic<bool> mProgressPosted { false };
    mutable std::mutex mMutex;
    bool mDone = false;
    // Nothing when the work's result cannot stand for a decoding of the file
    // as it is (see LoaderService::follow()).
    std::optional<LoadResult> mResult;
    // The pool's runnable while it is ours to take back: from queuing until
    // it starts. Guarded by the core's mutex.
    QRunnable *mRunnable = nullptr;
    // The service's thread only.
    LoadJob *mFollower = nullptr;
};

// A decoding a view waits for, on the thread that asked for it: its result
// comes by queued signal. Deleting the job before it finished stops the
// decoding, and its result is dropped.
class LoadJob : public QObject
{
    Q_OBJECT
public:
    ~LoadJob() override;

    const QString &path() const;
    bool isFinished() const { return mFinished; }
    // The decoding it follows (for tests).
    const std::shared_ptr<Decoding> &decoding() const { return mDecoding; }
    // Once finished: the result, taken out.
    LoadResult takeResult() { return std::move(mResult); }

Q_SIGNALS:
    // Once; takeResult() has the result. Emitted on the job's thread.
    void finished();

private:
    friend class LoaderService;
    LoadJob(LoaderService &service, std::shared_ptr<Decoding> decoding, bool shown);

    LoaderService &mService;
    std::shared_ptr<Decoding> mDecoding;
    // Shown pictures drive LoaderService::progressed(); the sharp picture
    // for 100% does not.
    const bool mShown;
    bool mFinished = false;
    LoadResult mResult;
};

// The one place where the program decodes pictures: every decoding runs on a
// worker thread of this service, and its progress and result come back by
// queued signal to the thread the service lives on, the window's thread,
// which never waits for a decoding, a claim of the decode budget or a worker
// (except at the end, for a bounded time).
//
// Two lanes of workers: the pictures views show now and the sharp picture
// wanted soon start at once on a lane of their own; read-ahead runs on as
// many workers as there are cores less one. All of them share
// DecodeBudget::shared().
//
// Every function is for the service's thread, except the workers' use of
// Decoding.
class LoaderService : public QObject
{
    Q_OBJECT
public:
    // The one of the process, made on first use on the application's thread.
    static LoaderService &shared();
    // Stops every decoding and waits for the workers at most msecs; the
    // program's last step (also run when the application object goes).
    static void shutDown(int msecs = kShutDownMs);
    static constexpr int kShutDownMs = 5000;

    // The picture a view shows now. Its claim makes read-ahead give way; its
    // progress drives progressed().
    std::unique_ptr<LoadJob> load(const LoadRequest &request);
    // A picture wanted soon (full resolution for 100%): quietly, and its
    // room in the budget comes after the read-ahead asked for before it.
    std::unique_ptr<LoadJob> loadSoon(const LoadRequest &request);

    enum class Lane { Shown, Ahead };
    // The work of a decoding, on a worker: its result, or nothing when the
    // result cannot stand for a decoding of the file as it is now.
    using Work = std::function<std::optional<LoadResult>(Decoding &decoding)>;
    // Runs work on a worker of lane, for no follower yet.
    std::shared_ptr<Decoding> start(const LoadRequest &request, Lane lane, Work work);
    // Takes a decoding back whose work has not begun: true when it never
    // will (it is then done, with nothing).
    bool takeBack(const std::shared_ptr<Decoding> &decoding);
    // A decoding already under way (read-ahead of the picture a view now
    // shows) followed as load() would decode it: its progress drives
    // progressed() from where the worker stands, and its result comes to
    // the job. A result that cannot stand is not delivered: the job then
    // decodes the picture itself.
    std::unique_ptr<LoadJob> follow(std::shared_ptr<Decoding> decoding);

    // Lets go of picture on a worker: freeing a large one (the sharp
    // picture is 96 MB at 24 megapixels) takes longer than a frame.
    void giveBack(QImage picture);

    int readAheadWorkers() const;
    // Decodings of shown pictures are under way.
    bool isBusy() const { return !mShownJobs.isEmpty(); }

    // Told of every decoding of pixels as it begins, on its worker, after
    // its claim of the budget; it may hold the worker there (tests keep a
    // decoding in flight so). Kept by the workers that saw it until they
    // are through with it; null for none.
    class DecodeGate
    {
    public:
        virtual ~DecodeGate();
        virtual void pixelsBegin(const Decoding &decoding, DecodeControl::Claim claim) = 0;
    };
    void setDecodeGate(std::shared_ptr<DecodeGate> gate);

Q_SIGNALS:
    // How far the decodings of shown pictures have come, the one asked for
    // last: below 100 while any is under way (0, or where a followed worker
    // stands, right when it is asked for, before load() or follow()
    // returns), and 100 once the last has ended or was dropped, before its
    // result is delivered.
    void progressed(int percent);

private:
    friend class LoadJob;
    friend class Decoding;
    explicit LoaderService(QObject *parent = nullptr);
    ~LoaderService() override;
    void stopAll(int msecs);

    std::unique_ptr<LoadJob> makeJob(std::shared_ptr<Decoding> decoding, bool shown, bool followed);
    void startShown(LoadJob &job);
    void deliver(const std::shared_ptr<Decoding> &decoding);
    void reportProgress(const std::shared_ptr<Decoding> &decoding);
    void dropJob(LoadJob &job);
    void dropShown(LoadJob &job);
    void finishJob(LoadJob &job, LoadResult result);

    std::shared_ptr<Decoding::Core> mCore;
    // Newest last.
    QList<LoadJob *> mShownJobs;
    int mLastProgress = 100;
};

} // namespace vornet::imaging
