// SPDX-License-Identifier: MIT
#include "PairView.h"

namespace vornet::actions {

void PairView::hold()
{
    mHeld = true;
    mListAsked = false;
    mOnPartner = false;
    mPartner = mView.selectedPartner();
    mIndex = mView.selectedIndex();
}

void PairView::release(const QString &picture, const QString &partner)
{
    const bool asked = mListAsked;
    mHeld = false;
    mOnPartner = false;
    mListAsked = false;
    mPartner.reset();
    if (!asked)
        return;
    mView.rereadFileList();
    int index = mView.indexOfFile(picture);
    if (index < 0)
        index = mView.indexOfFile(partner);
    mView.focusFileList();
    mView.setSelectedIndex(index >= 0 ? index : mIndex);
    mView.FileListBox1Change();
}

void PairView::setSelectedIndex(int index)
{
    if (mHeld)
        mListAsked = true;
    else
        mView.setSelectedIndex(index);
}

QString PairView::selectedFilePath() const
{
    if (mOnPartner && mPartner)
        return mPartner->path;
    return mView.selectedFilePath();
}

void PairView::rereadFileList()
{
    if (mHeld)
        mListAsked = true;
    else
        mView.rereadFileList();
}

void PairView::focusFileList()
{
    if (mHeld)
        mListAsked = true;
    else
        mView.focusFileList();
}

void PairView::FileListBox1Change()
{
    if (mHeld)
        mListAsked = true;
    else
        mView.FileListBox1Change();
}

std::optional<files::FileStamp> PairView::shownFileStamp() const
{
    if (mOnPartner && mPartner)
        return mPartner->shownStamp;
    return mView.shownFileStamp();
}

std::optional<MainWindowView::Partner> PairView::selectedPartner() const
{
    return mHeld ? mPartner : mView.selectedPartner();
}

imaging::ImageInfo PairView::previewInfo() const
{
    imaging::ImageInfo info = mView.previewInfo();
    // The RAW is counted with its own size; it was never decoded, and the
    // picture beside it is what it looks like.
    if (mOnPartner && mPartner)
        info.fileSize = mPartner->shownStamp ? mPartner->shownStamp->size : 0;
    return info;
}

} // namespace vornet::actions
