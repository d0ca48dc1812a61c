// SPDX-License-Identifier: MIT
#pragma once

namespace vornet::imaging {

// Decoders tell of a damaged file through Qt's messages: Qt's JPEG reader
// passes libjpeg's warnings on as qWarning(), under no category of its own.
// A decoding the program stops on purpose (the user stepped past the picture,
// the selected picture needs the read-ahead's room) ends at what looks to the
// decoder like a file cut short, and libjpeg says "Corrupt JPEG data:
// premature end of data segment" for it. The filter drops every message a
// thread emits while its decoding stands stopped on purpose; a warning of a
// real damage, and anything said on another thread, passes on unchanged.

// Puts the filter in front of the message handler in use now. Done once by the
// program; again by a test once Qt Test has put its own handler in place (Qt
// Test's handler does not pass messages on). Calling it while the filter is
// already in front changes nothing.
void installDecodeMessageFilter();

// The span of one decoding on the thread that constructs it (ProgressDevice
// holds one). Nested spans restore the outer one's state when they end.
class DecodeMessageScope
{
public:
    DecodeMessageScope();
    ~DecodeMessageScope();
    DecodeMessageScope(const DecodeMessageScope &) = delete;
    DecodeMessageScope &operator=(const DecodeMessageScope &) = delete;

    // The decoding of this scope was stopped on purpose: the messages of its
    // thread are dropped until the scope ends. Only on the scope's own thread.
    void markStopped();

private:
    const bool mOuterStopped;
};

} // namespace vornet::imaging
