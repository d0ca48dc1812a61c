// SPDX-License-Identifier: MIT
#pragma once

#include "actions/MainWindowView.h"

namespace vornet::actions {

// The main window as the file actions see it while they act on a RAW+JPEG
// pair, one file after the other through the same operations as any
// picture. While a pair is held the list is left as it is (a re-read in the
// middle would list the RAW on its own and move the selection), and is read
// again once, when the pair is done. During the RAW's half the selected file
// is the RAW: its path, its size and the file as it was shown.
class PairView : public MainWindowView
{
public:
    explicit PairView(MainWindowView &view)
        : mView(view)
    { }

    // Holds the list from now until release().
    void hold();
    // The actions now act on the selected entry's partner (false: on its picture).
    void actOnPartner(bool on) { mOnPartner = on; }
    // Reads the list again if an action asked to, and selects the picture,
    // or the file of the pair that is still there, or what followed them.
    void release(const QString &picture, const QString &partner);

    int selectedIndex() const override { return mView.selectedIndex(); }
    void setSelectedIndex(int index) override;
    QString selectedFilePath() const override;
    int indexOfFile(const QString &name) const override { return mView.indexOfFile(name); }
    QString currentDirectory() const override { return mView.currentDirectory(); }
    void rereadFileList() override;
    void focusFileList() override;
    void FileListBox1Change() override;
    std::optional<files::FileStamp> shownFileStamp() const override;
    std::optional<Partner> selectedPartner() const override;
    imaging::ImageInfo previewInfo() const override;
    void setPreviewOverlayText(const QString &text) override { mView.setPreviewOverlayText(text); }
    state::GridCell targetGridCurrentCell() const override { return mView.targetGridCurrentCell(); }
    void setLabel4(const QString &text) override { mView.setLabel4(text); }
    void setLabel6(const QString &text) override { mView.setLabel6(text); }
    void setLabel7(const QString &text) override { mView.setLabel7(text); }
    void setUndoCommand(const QString &text, bool enabled) override { mView.setUndoCommand(text, enabled); }

private:
    MainWindowView &mView;
    bool mHeld = false;
    bool mListAsked = false; // an action asked for the list to be read or shown again
    bool mOnPartner = false;
    std::optional<Partner> mPartner; // taken when the pair was held
    int mIndex = -1;
};

} // namespace vornet::actions
