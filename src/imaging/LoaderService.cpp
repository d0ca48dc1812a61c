// SPDX-License-Identifier: MIT
#include "LoaderService.h"

#include "imaging/DecodeBudget.h"
#include "imaging/HandedOver.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace vornet::imaging {

// What the workers share with the service. The service may go first (at the
// end, when a worker did not stop in time): then nothing more is posted.
struct Decoding::Core
{
    // Posts fn to the service's thread, unless the service is gone. Its
    // captures cross to that thread through Qt's event queue (HandedOver).
    void post(std::function<void()> fn)
    {
        const std::lock_guard lock(mutex);
        if (service)
            QMetaObject::invokeMethod(service, HandedOver(std::move(fn)), Qt::QueuedConnection);
    }

    std::mutex mutex;
    LoaderService *service = nullptr;
    QThreadPool *shownPool = nullptr;
    QThreadPool *aheadPool = nullptr;
    std::shared_ptr<LoaderService::DecodeGate> gate;
    // Every decoding not yet done, to be stopped at the end.
    std::vector<std::weak_ptr<Decoding>> live;
};

namespace {

constexpr int ReadAheadNice = 5;

LoaderService *sInstance = nullptr;

// A read-ahead worker runs at a lower weight than the window's thread (and
// the shown pictures' workers): where every core is busy, the window's
// thread still comes round within a frame. Linux weighs threads by their
// own nice value; once for each worker thread.
void yieldToTheWindow()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), ReadAheadNice);
}

// The decoding of a shown picture: as it is, whatever happens to the file.
std::optional<LoadResult> decodeShown(Decoding &decoding, DecodeControl::Claim claim, qint64 rank)
{
    if (decoding.isStopped())
        return std::nullopt;
    const LoadRequest &request = decoding.request();
    const DecodeControl control = decoding.control(claim, rank);
    return loadImage(request.path, request.viewSize, request.devicePixelRatio, decoding.progressReports(),
        &control, request.fit);
}

} // namespace

Decoding::Decoding(std::shared_ptr<Core> core, LoadRequest request)
    : mCore(std::move(core))
    , mRequest(std::move(request))
{ }

bool Decoding::isDone() const
{
    const std::lock_guard lock(mMutex);
    return mDone;
}

DecodeControl Decoding::control(
    DecodeControl::Claim claim, qint64 rank, std::function<bool()> stillWanted) const
{
    DecodeControl control;
    control.claim = claim;
    control.rank = rank;
    control.stillWanted = std::move(stillWanted);
    control.stop = &mStop;
    control.progress = &mProgress;
    control.pixelsBegin = [this, claim] { notePixels(claim); };
    return control;
}

ProgressCallback Decoding::progressReports() const
{
    // The service is told once for every run of reports it has not yet
    // taken: it reads the latest figure when it gets there.
    return [this](qint32 percent) {
        if (percent < 100 && mFollowed && !mProgressPosted.exchange(true)) {
            std::shared_ptr<const Decoding> self = weak_from_this().lock();
            mCore->post([self] {
                if (sInstance && self)
                    sInstance->reportProgress(std::const_pointer_cast<Decoding>(self));
            });
        }
        return true;
    };
}

void Decoding::finish(std::optional<LoadResult> result)
{
    bool followed = false;
    {
        const std::lock_guard lock(mMutex);
        mDone = true;
        mResult = std::move(result);
        followed = mFollowed;
    }
    if (followed) {
        mCore->post([self = shared_from_this()] {
            if (sInstance)
                sInstance->deliver(self);
        });
    }
}

void Decoding::attach(LoadJob *follower)
{
    bool done = false;
    {
        const std::lock_guard lock(mMutex);
        mFollower = follower;
        mFollowed = true;
        done = mDone;
    }
    // Done before it was followed, the worker told no one.
    if (done && sInstance) {
        QMetaObject::invokeMethod(
            sInstance, [self = shared_from_this()] { sInstance->deliver(self); }, Qt::QueuedConnection);
    }
}

void Decoding::detach()
{
    const std::lock_guard lock(mMutex);
    mFollower = nullptr;
    mFollowed = false;
}

void Decoding::notePixels(DecodeControl::Claim claim) const
{
    mPixels = true;
    std::shared_ptr<LoaderService::DecodeGate> gate;
    {
        const std::lock_guard lock(mCore->mutex);
        gate = mCore->gate;
    }
    if (gate)
        gate->pixelsBegin(*this, claim);
}

LoadJob::LoadJob(LoaderService &service, std::shared_ptr<Decoding> decoding, bool shown)
    : mService(service)
    , mDecoding(std::move(decoding))
    , mShown(shown)
{ }

LoadJob::~LoadJob()
{
    mService.dropJob(*this);
}

const QString &LoadJob::path() const
{
    return mDecoding->request().path;
}

LoaderService::DecodeGate::~DecodeGate() = default;

LoaderService::LoaderService(QObject *parent)
    : QObject(parent)
    , mCore(std::make_shared<Decoding::Core>())
{
    mCore->service = this;
    mCore->shownPool = new QThreadPool;
    // A shown picture starts at once: one that was stopped may still be
    // finishing a pass that reads nothing.
    mCore->shownPool->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
    mCore->aheadPool = new QThreadPool;
    // One core stays free for the shown picture.
    mCore->aheadPool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

LoaderService::~LoaderService()
{
    stopAll(kShutDownMs);
}

LoaderService &LoaderService::shared()
{
    if (!sInstance) {
        Q_ASSERT(QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread());
        sInstance = new LoaderService;
        // For programs that never call shutDown(): before the application
        // object takes its plugins away.
        qAddPostRoutine([] { shutDown(); });
    }
    return *sInstance;
}

void LoaderService::shutDown(int msecs)
{
    LoaderService *service = std::exchange(sInstance, nullptr);
    if (!service)
        return;
    service->stopAll(msecs);
    delete service;
}

void LoaderService::stopAll(int msecs)
{
    QThreadPool *pools[2];
    {
        const std::lock_guard lock(mCore->mutex);
        if (!mCore->shownPool)
            return;
        mCore->service = nullptr;
        for (const std::weak_ptr<Decoding> &weak : mCore->live) {
            if (const std::shared_ptr<Decoding> decoding = weak.lock())
                decoding->stop();
        }
        mCore->live.clear();
        pools[0] = std::exchange(mCore->shownPool, nullptr);
        pools[1] = std::exchange(mCore->aheadPool, nullptr);
    }
    bool stopped = true;
    for (QThreadPool *pool : pools) {
        pool->clear();
        stopped = pool->waitForDone(msecs) && stopped;
    }
    if (!stopped) {
        // A decoder that does not read for that long is stuck; its worker
        // keeps only what it shares with nothing here, and the process ends
        // around it.
        qWarning("A picture decoder did not stop within %d ms", msecs);
        return;
    }
    for (QThreadPool *pool : pools)
        delete pool;
}

void LoaderService::giveBack(QImage picture)
{
    if (picture.isNull())
        return;
    const std::lock_guard lock(mCore->mutex);
    // After the end it goes here; the process is ending anyway.
    if (mCore->shownPool)
        mCore->shownPool->start(HandedOver([picture = std::move(picture)]() mutable { picture = QImage(); }));
}

int LoaderService::readAheadWorkers() const
{
    const std::lock_guard lock(mCore->mutex);
    return mCore->aheadPool ? mCore->aheadPool->maxThreadCount() : 1;
}

void LoaderService::setDecodeGate(std::shared_ptr<DecodeGate> gate)
{
    const std::lock_guard lock(mCore->mutex);
    mCore->gate = std::move(gate);
}

std::shared_ptr<Decoding> LoaderService::start(const LoadRequest &request, Lane lane, Work work)
{
    std::shared_ptr<Decoding> decoding(new Decoding(mCore, request));
    const std::shared_ptr<Decoding::Core> core = mCore;
    QRunnable *runnable = QRunnable::create(HandedOver([core, decoding, work = std::move(work), lane] {
        {
            const std::lock_guard lock(core->mutex);
            decoding->mRunnable = nullptr;
        }
        if (lane == Lane::Ahead)
            yieldToTheWindow();
        decoding->finish(work(*decoding));
    }));
    const std::lock_guard lock(mCore->mutex);
    std::erase_if(mCore->live, [](const std::weak_ptr<Decoding> &weak) { return weak.expired(); });
    QThreadPool *pool = lane == Lane::Shown ? mCore->shownPool : mCore->aheadPool;
    if (!pool) {
        // After the end nothing is decoded any more.
        delete runnable;
        decoding->stop();
        const std::lock_guard done(decoding->mMutex);
        decoding->mDone = true;
        return decoding;
    }
    mCore->live.push_back(decoding);
    decoding->mRunnable = runnable;
    pool->start(runnable);
    return decoding;
}

bool LoaderService::takeBack(const std::shared_ptr<Decoding> &decoding)
{
    {
        const std::lock_guard lock(mCore->mutex);
        // A runnable the pool has begun is no longer ours: it ends on its
        // own, and the pool deletes it.
        QRunnable *runnable = decoding->mRunnable;
        if (!runnable)
            return false;
        const bool taken = (mCore->shownPool && mCore->shownPool->tryTake(runnable))
            || (mCore->aheadPool && mCore->aheadPool->tryTake(runnable));
        if (!taken)
            return false;
        decoding->mRunnable = nullptr;
        delete runnable;
    }
    const std::lock_guard lock(decoding->mMutex);
    decoding->mDone = true;
    decoding->mResult.reset();
    return true;
}

std::unique_ptr<LoadJob> LoaderService::makeJob(std::shared_ptr<Decoding> decoding, bool shown, bool followed)
{
    std::unique_ptr<LoadJob> job(new LoadJob(*this, std::move(decoding), shown));
    if (shown) {
        mShownJobs.append(job.get());
        // A decoding of its own starts at 0 (its worker may be on already);
        // a followed one where its worker stands.
        mLastProgress = followed ? qBound(0, job->mDecoding->progress(), 99) : 0;
        Q_EMIT progressed(mLastProgress);
    }
    job->mDecoding->attach(job.get());
    return job;
}

std::unique_ptr<LoadJob> LoaderService::load(const LoadRequest &request)
{
    return makeJob(
        start(request, Lane::Shown,
            [](Decoding &decoding) { return decodeShown(decoding, DecodeControl::Claim::Shown, 0); }),
        true, false);
}

std::unique_ptr<LoadJob> LoaderService::loadSoon(const LoadRequest &request)
{
    // Ranked now: the room goes by when work was asked for.
    const qint64 rank = DecodeBudget::shared().nextRank();
    return makeJob(start(request, Lane::Shown,
                       [rank](Decoding &decoding) {
                           return decodeShown(decoding, DecodeControl::Claim::ReadAhead, rank);
                       }),
        false, false);
}

std::unique_ptr<LoadJob> LoaderService::follow(std::shared_ptr<Decoding> decoding)
{
    return makeJob(std::move(decoding), true, true);
}

void LoaderService::startShown(LoadJob &job)
{
    job.mDecoding->detach();
    job.mDecoding = start(job.mDecoding->request(), Lane::Shown,
        [](Decoding &decoding) { return decodeShown(decoding, DecodeControl::Claim::Shown, 0); });
    job.mDecoding->attach(&job);
}

void LoaderService::deliver(const std::shared_ptr<Decoding> &decoding)
{
    LoadJob *job = nullptr;
    std::optional<LoadResult> result;
    {
        const std::lock_guard lock(decoding->mMutex);
        if (!decoding->mDone)
            return;
        job = decoding->mFollower;
        decoding->mFollower = nullptr;
        decoding->mFollowed = false;
        result = std::move(decoding->mResult);
        decoding->mResult.reset();
    }
    // Delivered already (the worker and the follower may both have asked),
    // or the job is gone: the result is dropped.
    if (!job) {
        if (result)
            giveBack(std::move(result->picture));
        return;
    }
    if (!result) {
        // The worker's picture cannot stand for the file as it is now.
        startShown(*job);
        return;
    }
    finishJob(*job, std::move(*result));
}

void LoaderService::reportProgress(const std::shared_ptr<Decoding> &decoding)
{
    decoding->mProgressPosted = false;
    if (mShownJobs.isEmpty() || mShownJobs.last()->mDecoding != decoding)
        return;
    const int percent = qBound(0, decoding->progress(), 99);
    if (percent == mLastProgress)
        return;
    mLastProgress = percent;
    Q_EMIT progressed(percent);
}

void LoaderService::finishJob(LoadJob &job, LoadResult result)
{
    job.mResult = std::move(result);
    job.mFinished = true;
    // The busy state ends before the result is taken: a box about a damaged
    // file comes up over a window that is no longer busy.
    dropShown(job);
    Q_EMIT job.finished();
}

void LoaderService::dropJob(LoadJob &job)
{
    if (!job.mFinished) {
        job.mDecoding->detach();
        job.mDecoding->stop();
        takeBack(job.mDecoding);
    }
    dropShown(job);
}

void LoaderService::dropShown(LoadJob &job)
{
    if (!job.mShown || !mShownJobs.removeOne(&job))
        return;
    mLastProgress = mShownJobs.isEmpty() ? 100 : qBound(0, mShownJobs.last()->mDecoding->progress(), 99);
    Q_EMIT progressed(mLastProgress);
}

} // namespace vornet::imaging
