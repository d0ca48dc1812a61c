// SPDX-License-Identifier: MIT
#include "ReadAheadControl.h"

#include "actions/PathText.h"
#include "controls/FileListBox.h"
#include "controls/ImageView.h"
#include "mainwindow/TLargeView.h"

#include <QStringList>

namespace vornet {

ReadAheadControl::ReadAheadControl(
    const controls::FileListBox &list, controls::ImageView &preview, const TLargeView &largeView)
    : mList(list)
    , mPreview(preview)
    , mLargeView(largeView)
{
    mPreview.setReadAheadEnabled(true);
}

void ReadAheadControl::readAheadAfterSelected()
{
    // Deleting or filing this picture shows the next entry, and each
    // decision after that the one after it; how many of them are decoded
    // follows the user's pace.
    const int selected = mList.selectedIndex();
    if (selected < 0)
        return;
    // The large view reads ahead at its own size; pictures of the preview's
    // size would only take its room in the decode budget.
    if (mLargeView.isOpen()) {
        mPreview.readAhead({});
        return;
    }
    const QStringList names = mList.names();
    QStringList next;
    const int depth = mPreview.readAheadDepth();
    for (int i = selected + 1; i < names.size() && i <= selected + depth; ++i)
        next << actions::joinPath(mList.directory(), names.at(i));
    mPreview.readAhead(next);
}

bool ReadAheadControl::shownFromReadAhead() const
{
    return mLargeView.isOpen() ? mLargeView.shownFromReadAhead() : mPreview.shownFromReadAhead();
}

} // namespace vornet
