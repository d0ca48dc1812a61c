// SPDX-License-Identifier: MIT
#pragma once

namespace vornet::controls {
class FileListBox;
class ImageView;
} // namespace vornet::controls

namespace vornet {

class TLargeView;

// Which pictures the main window's preview reads ahead: the entries after
// the selected one, as many as the user's pace is worth, and none while the
// large view, which reads ahead at its own size, is open.
class ReadAheadControl
{
public:
    // Turns the preview's read-ahead on.
    ReadAheadControl(
        const controls::FileListBox &list, controls::ImageView &preview, const TLargeView &largeView);

    // The selected picture shows: the ones after it are read ahead.
    void readAheadAfterSelected();
    // The picture that shows now, in the preview or the large view, came
    // from the read-ahead, without a decode and its busy state.
    bool shownFromReadAhead() const;

private:
    const controls::FileListBox &mList;
    controls::ImageView &mPreview;
    const TLargeView &mLargeView;
};

} // namespace vornet
