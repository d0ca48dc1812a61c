// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace vornet::test {

// Every report a decoding gives the global progress callback, while an
// object of this class lives; it never asks to stop.
class ProgressRecorder
{
public:
    ProgressRecorder()
    {
        reports().clear();
        imaging::setProgressCallback(&record);
    }
    ~ProgressRecorder() { imaging::setProgressCallback(nullptr); }
    ProgressRecorder(const ProgressRecorder &) = delete;
    ProgressRecorder &operator=(const ProgressRecorder &) = delete;

    const std::vector<qint32> &seen() const { return reports(); }
    // Something was reported, never backwards, and the last report was 100.
    bool endedAtHundred() const
    {
        return !reports().empty() && std::is_sorted(reports().begin(), reports().end())
            && reports().back() == 100;
    }

private:
    static std::vector<qint32> &reports()
    {
        static std::vector<qint32> all;
        return all;
    }
    static bool record(qint32 percent)
    {
        reports().push_back(percent);
        return true;
    }
};

} // namespace vornet::test
