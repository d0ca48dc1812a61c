// SPDX-License-Identifier: MIT
#pragma once

#include "imaging/ImageLoader.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace vornet::test {

// Every report a decoding gives the progress callback it was handed
// (callback()); it never asks to stop. For decodings on the thread that
// made it.
class ProgressRecorder
{
public:
    ProgressRecorder() = default;
    ProgressRecorder(const ProgressRecorder &) = delete;
    ProgressRecorder &operator=(const ProgressRecorder &) = delete;

    imaging::ProgressCallback callback()
    {
        return [this](qint32 percent) {
            mReports.push_back(percent);
            return true;
        };
    }
    const std::vector<qint32> &seen() const { return mReports; }
    // Something was reported, never backwards, and the last report was 100.
    bool endedAtHundred() const
    {
        return !mReports.empty() && std::is_sorted(mReports.begin(), mReports.end())
            && mReports.back() == 100;
    }

private:
    std::vector<qint32> mReports;
};

} // namespace vornet::test
