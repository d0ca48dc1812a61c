// SPDX-License-Identifier: MIT
#include "FileListSelection.h"

#include "actions/MainWindowView.h"
#include "actions/PathText.h"
#include "files/FileServices.h"

namespace vornet::actions {

FileListSelection::FileListSelection(MainWindowView &view, const files::FileServices &files)
    : mView(view)
    , mFiles(files)
{ }

FileListSelection::Selected FileListSelection::checkSelected()
{
    // A file replaced or rewritten since its picture was shown is not the
    // one the user decided on: it is shown as it is now instead.
    const std::optional<files::FileStamp> now = mFiles.stampOf(mView.selectedFilePath());
    if (!now)
        return Selected::Gone;
    if (now == mView.shownFileStamp())
        return Selected::AsShown;
    mView.FileListBox1Change();
    return Selected::Changed;
}

bool FileListSelection::fileableAsShown()
{
    switch (checkSelected()) {
    case Selected::AsShown:
        return true;
    case Selected::Changed:
        return false;
    case Selected::Gone:
        break;
    }
    reselectAfterFailedDelete(mView.selectedIndex(), fileNamePart(mView.selectedFilePath()));
    return false;
}

void FileListSelection::reselectAfterRemoval(int index)
{
    mView.rereadFileList();
    selectAfterReread(index);
}

void FileListSelection::reselectAfterFailedDelete(int index, const QString &name)
{
    // The delete may have failed because another program removed the file:
    // the list shows what is there. A file still there is found by its name,
    // as files that came or went meanwhile move it; a vanished one is
    // followed as after a removal.
    mView.rereadFileList();
    const int kept = mView.indexOfFile(name);
    selectAfterReread(kept >= 0 ? kept : index);
}

void FileListSelection::selectAfterReread(int index)
{
    mView.focusFileList();
    mView.setSelectedIndex(index);
    mView.FileListBox1Change();
}

} // namespace vornet::actions
