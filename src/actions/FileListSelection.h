// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vornet::files {
class FileServices;
} // namespace vornet::files

namespace vornet::actions {

class MainWindowView;

// The file list's selection around an action: whether the selected file is
// still the one whose picture was shown, and which file is selected and
// shown once the list was read again.
class FileListSelection
{
public:
    FileListSelection(MainWindowView &view, const files::FileServices &files);

    enum class Selected { AsShown, Changed, Gone };
    // The selected file compared with the one whose picture was shown; a
    // changed one is shown again.
    Selected checkSelected();
    // AsShown; a file that is gone leaves the list as after a delete.
    bool fileableAsShown();
    // After a file left the folder: re-read, focus, select the same position, preview it.
    void reselectAfterRemoval(int index);
    // After a delete of the selected file that failed: re-read, focus, keep
    // the file selected when it is still listed, and preview it.
    void reselectAfterFailedDelete(int index, const QString &name);
    // After the list was re-read: focus, select, preview.
    void selectAfterReread(int index);

private:
    MainWindowView &mView;
    const files::FileServices &mFiles;
};

} // namespace vornet::actions
