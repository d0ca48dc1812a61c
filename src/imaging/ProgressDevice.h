// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/DecodeMessages.h"
#include "imaging/ImageLoader.h"

#include <QIODevice>

#include <atomic>
#include <thread>

namespace vornet::imaging {

// Stands between a decoder and the open file it reads, on the worker that
// decodes. Reports the share of the file consumed so far (the furthest point
// read, 0..99; the closing 100 is sent by finish() once decoding is over, so
// that a decoder still working on the last bytes is not reported as done). When the callback asks to stop,
// every later read finds the end of the file, which makes the decoder give up.
//
// It also notes how the file ended for the decoder, which tells a truncated
// file from a complete one for decoders that do not fail on their own.
//
// Its life is the span of one decoding for the messages of the thread that
// made it: once it stops the decoder on purpose, that thread's messages are
// dropped (DecodeMessages.h), as they tell only of the end it made.
class ProgressDevice : public QIODevice
{
public:
    // The source is not owned; it must be open for reading and outlive this
    // device. An empty callback reports nothing.
    ProgressDevice(QIODevice *source, ProgressCallback callback);

    // Opens unbuffered, so that every read of the decoder reaches readData()
    // as asked and the end-of-file notes below mean what they say.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // The first report, 0. False when the callback asked to stop.
    bool start();
    // The closing report of exactly 100, if anything was reported; once.
    void finish();
    bool stopped() const { return mStopped; }
    // Reading the file failed (an I/O error); every later read finds its end.
    bool readFailed() const { return mReadFailed; }
    // Reads find the end, as after an answer to stop, once *flag is set (read-ahead
    // giving way to the selected picture). Not owned; null for none.
    void setCancelFlag(const std::atomic<bool> *flag) { mCancelFlag = flag; }
    // The same for the owner of a read-ahead decoding that no longer wants it.
    void setStopFlag(const std::atomic<bool> *flag) { mStopFlag = flag; }
    // From now on the decoder reads source instead, from its start: the
    // picture a container holds, handed to another decoder. Progress goes on
    // from where it stood, as the share of source consumed; the end notes
    // below are forgotten and then concern the end of source. Not owned;
    // source must be open for reading and outlive this device.
    bool readFrom(QIODevice *source);
    // Receives every report below 100 as well (the callback, if any, still
    // hears them). Not owned; null for none.
    void setProgressSink(std::atomic<qint32> *sink) { mProgressSink = sink; }

    // A read found the file already at its end.
    bool readAtEnd() const { return mReadAtEnd; }
    // A read got fewer bytes than asked for because the file ended.
    bool shortRead() const { return mShortRead; }
    // Forgets the two notes above, so that probing the header does not count.
    void clearEndNotes();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    bool report(qint32 percent);
    void stop();

    DecodeMessageScope mMessages;
    const std::thread::id mThread = std::this_thread::get_id();
    QIODevice *mSource;
    ProgressCallback mCallback;
    const std::atomic<bool> *mCancelFlag = nullptr;
    const std::atomic<bool> *mStopFlag = nullptr;
    std::atomic<qint32> *mProgressSink = nullptr;
    qint64 mConsumed = 0;
    qint32 mLastReported = -1;
    bool mStopped = false;
    bool mReadFailed = false;
    bool mFinished = false;
    bool mReadAtEnd = false;
    bool mShortRead = false;
};

} // namespace vornet::imaging
