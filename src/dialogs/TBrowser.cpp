// SPDX-License-Identifier: MIT
#include "TBrowser.h"

#include "actions/MessageService.h"
#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "dialogs/FormControls.h"
#include "files/Paths.h"

#include <QDir>
#include <QKeyEvent>
#include <QPushButton>

namespace vornet {

TBrowser::TBrowser(QWidget *parent)
    : ModalForm(Border::ToolWindow, parent)
{
    setObjectName(QStringLiteral("Browser"));
    setWindowTitle(tr("Browser"));
    setClientSize(ClientWidth, ClientHeight);
    setEscapeCloses(true);

    DriveComboBox1 = new controls::DriveComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(0, 4, 145, 21);

    DirectoryListBox1 = new controls::DirectoryListBox(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(0, 24, 145, 153);

    BitBtn1 = makeBitmapButton(this, "BitBtn1", tr("OK"), okGlyph(), QRect(72, 180, 71, 25));
    BitBtn1->setDefault(true);
    BitBtn2 = makeBitmapButton(this, "BitBtn2", tr("Cancel"), cancelGlyph(), QRect(0, 180, 69, 25));

    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(ModalResult::Ok); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ModalResult::Cancel); });
    connect(DriveComboBox1, &controls::DriveComboBox::driveChanged, this, &TBrowser::DriveComboBox1Change);
    connect(DirectoryListBox1, &controls::DirectoryListBox::openFailed, this, &TBrowser::reportOpenFailure);
    // Enter belongs to the default button here, in the lists as well.
    DriveComboBox1->installEventFilter(this);
    DirectoryListBox1->installEventFilter(this);

    openFolder(files::currentFolder());
    // The selector is not linked to the list; it only starts out on the
    // list's volume.
    DriveComboBox1->setDirectory(directory().isEmpty() ? QDir::rootPath() : directory());
    move(DesignPosition);
}

QString TBrowser::directory() const
{
    return DirectoryListBox1->directory();
}

void TBrowser::DriveComboBox1Change()
{
    openFolder(DriveComboBox1->drive());
    DirectoryListBox1->setFocus();
}

void TBrowser::openFolder(const QString &path)
{
    // A failure of this call comes back in the outcome, while the list's openFailed signal brings
    // its text straight to reportOpenFailure().
    const controls::DirectoryListBox::OpenOutcome opened = DirectoryListBox1->setDirectory(path);
    if (opened.result == controls::DirectoryListBox::OpenResult::Failed)
        reportOpenFailure(opened.errorText);
}

void TBrowser::reportOpenFailure(const QString &errorText)
{
    if (mMessages)
        mMessages->showError(errorText);
}

bool TBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == DriveComboBox1 || watched == DirectoryListBox1)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Clicking the button takes the same path as the mouse and ends with ModalResult::Ok.
            // Returning true keeps the key from the list or selector, which would otherwise handle
            // it itself.
            BitBtn1->click();
            return true;
        }
    }
    return ModalForm::eventFilter(watched, event);
}

} // namespace vornet
