// SPDX-License-Identifier: MIT
#include "DecodeMessages.h"

#include <QMessageLogContext>
#include <QString>

#include <atomic>
#include <cstdio>

namespace vornet::imaging {

namespace {

thread_local bool tStoppedOnPurpose = false;

std::atomic<QtMessageHandler> gNextHandler { nullptr };

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal message ends the program and is always told.
    if (tStoppedOnPurpose && type != QtFatalMsg)
        return;
    if (const QtMessageHandler next = gNextHandler.load()) {
        next(type, context, message);
        return;
    }
    const QString line = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

} // namespace

void installDecodeMessageFilter()
{
    const QtMessageHandler previous = qInstallMessageHandler(&filterMessage);
    if (previous != &filterMessage)
        gNextHandler.store(previous);
}

DecodeMessageScope::DecodeMessageScope()
    : mOuterStopped(tStoppedOnPurpose)
{
    tStoppedOnPurpose = false;
}

DecodeMessageScope::~DecodeMessageScope()
{
    tStoppedOnPurpose = mOuterStopped;
}

void DecodeMessageScope::markStopped()
{
    tStoppedOnPurpose = true;
}

} // namespace vornet::imaging
