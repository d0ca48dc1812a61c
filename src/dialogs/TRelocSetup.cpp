// SPDX-License-Identifier: MIT
#include "TRelocSetup.h"

#include "actions/MessageService.h"
#include "actions/TargetFolder.h"
#include "controls/Fonts.h"
#include "controls/Labels.h"
#include "dialogs/FormControls.h"
#include "dialogs/TBrowser.h"
#include "files/FileServices.h"
#include "state/TargetTable.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vornet {

namespace {

// Edits four pairs of category name and target folder, and the choice between copying and moving.
// The accessors number the rows as slots 1 to 4, held at index 0 to 3. A typed folder is checked
// when the focus leaves its field: eventFilter() notices the exit and catDirExit() does the work.
// mFieldWithFocus names the field whose check is still due, and done() settles it before the
// window closes.
constexpr int RowTops[] = { 20, 40, 60, 80 };

QString numbered(const char *stem, int slot)
{
    return QLatin1String(stem) + QString::number(slot);
}

} // namespace

TRelocSetup::TRelocSetup(const files::FileServices &files, QWidget *parent)
    : ModalForm(Border::ToolWindow, parent)
    , mFiles(files)
{
    setObjectName(QStringLiteral("RelocSetup"));
    setWindowTitle(tr("Relocation Setup"));
    setClientSize(ClientWidth, ClientHeight);

    const QFont bold = controls::formFont(11, true);
    Label1 = controls::makeLabel(this, "Label1", tr("Category Names"), 4, 4, bold);
    Label2 = controls::makeLabel(this, "Label2", tr("Corresponding Directory"), 128, 4, bold);

    for (int i = 0; i < 4; ++i) {
        const int slot = i + 1;
        Category[i] = new QLineEdit(this);
        Category[i]->setObjectName(numbered("Category", slot));
        Category[i]->setGeometry(4, RowTops[i], 121, 21);

        CatDir[i] = new QLineEdit(this);
        CatDir[i]->setObjectName(numbered("CatDir", slot));
        CatDir[i]->setGeometry(128, RowTops[i], 181, 21);
        CatDir[i]->installEventFilter(this);

        Browse[i] = new QPushButton(tr("Browse"), this);
        Browse[i]->setObjectName(numbered("Browse", slot));
        Browse[i]->setGeometry(312, RowTops[i], 53, 21);
    }
    connect(Browse[0], &QPushButton::clicked, this, &TRelocSetup::Browse1Click);
    connect(Browse[1], &QPushButton::clicked, this, &TRelocSetup::Browse2Click);
    connect(Browse[2], &QPushButton::clicked, this, &TRelocSetup::Browse3Click);
    connect(Browse[3], &QPushButton::clicked, this, &TRelocSetup::Browse4Click);

    CopyOrMove = new QGroupBox(tr("Copy or Move"), this);
    CopyOrMove->setObjectName(QStringLiteral("CopyOrMove"));
    CopyOrMove->setGeometry(4, 108, 157, 29);
    mCopyOrMoveItems = new QButtonGroup(this);
    // Two columns across the group's width, under its caption.
    const int columnWidth = (CopyOrMove->width() - 16) / 2;
    const QStringList items { tr("Copy"), tr("Move") };
    for (int item = 0; item < items.size(); ++item) {
        auto *radio = new QRadioButton(items[item], CopyOrMove);
        radio->setGeometry(8 + item * columnWidth, 13, columnWidth, 14);
        mCopyOrMoveItems->addButton(radio, item);
    }
    mCopyOrMoveItems->button(0)->setChecked(true);
    setFrameOnCaption(CopyOrMove);

    BitBtn1 = makeBitmapButton(this, "BitBtn1", tr("OK"), okGlyph(), QRect(292, 112, 75, 25));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TRelocSetup::BitBtn1Click);

    QList<QWidget *> order;
    for (int i = 0; i < 4; ++i)
        order << Category[i] << CatDir[i];
    order << BitBtn1 << mCopyOrMoveItems->button(0) << mCopyOrMoveItems->button(1);
    for (QPushButton *browse : Browse)
        order << browse;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TRelocSetup::setCategory(int slot, const QString &name)
{
    if (slot >= 1 && slot <= 4)
        Category[slot - 1]->setText(name);
}

QString TRelocSetup::category(int slot) const
{
    return slot >= 1 && slot <= 4 ? Category[slot - 1]->text() : QString();
}

// Takes the text as it is, without normalising it or looking for line breaks. A slot outside 1 to
// 4 is ignored.
void TRelocSetup::setCatDir(int slot, const QString &directory)
{
    if (slot >= 1 && slot <= 4)
        CatDir[slot - 1]->setText(directory);
}

QString TRelocSetup::catDir(int slot) const
{
    return slot >= 1 && slot <= 4 ? CatDir[slot - 1]->text() : QString();
}

void TRelocSetup::setCopyOrMove(int item)
{
    // button() gives null for an unknown id, and the choice then stays as it was.
    if (QAbstractButton *button = mCopyOrMoveItems->button(item))
        button->setChecked(true);
}

int TRelocSetup::copyOrMove() const
{
    return mCopyOrMoveItems->checkedId();
}

// Needs a slot from 1 to 4, as the index is not checked here. The line-break test looks at the
// normalised folder, since that is the text the field would keep. A refused folder is replaced
// before the message is shown.
void TRelocSetup::catDirExit(int slot)
{
    QLineEdit *field = CatDir[slot - 1];
    const QString normalized = actions::NormalizeTargetDir(field->text(), mFiles);
    if (actions::holdsLineBreak(normalized)) {
        field->setText(state::UndefinedTargetDir);
        refuseFolder();
        return;
    }
    field->setText(normalized);
}

void TRelocSetup::browseClick(int slot)
{
    if (!mBrowser)
        return;
    if (mBrowser->exec() != ModalResult::Ok)
        return; // Cancel keeps what the field held
    // A browser whose list could never open a folder has none to offer.
    const QString chosen = mBrowser->directory();
    if (chosen.isEmpty())
        return;
    if (actions::holdsLineBreak(chosen)) {
        refuseFolder(); // the field keeps what it held
        return;
    }
    // Goes in as the browser gives it; NormalizeTargetDir() sees it only at a later exit from this
    // field.
    CatDir[slot - 1]->setText(chosen);
}

void TRelocSetup::refuseFolder()
{
    if (mMessages)
        mMessages->showError(actions::lineBreakFolderMessage());
}

void TRelocSetup::BitBtn1Click()
{
    done(ModalResult::Ok);
}

// Makes sure a pending folder check runs once. In an active window with field 2 focused,
// setFocus() sends FocusOut, eventFilter() clears mFieldWithFocus and calls catDirExit(2), and the
// test below finds 0. In an inactive one the 2 is still there and the check runs here.
void TRelocSetup::FormClose()
{
    BitBtn1->setFocus(Qt::OtherFocusReason);
    // An inactive window moves its focus without focus events, so the exit
    // check that the move would have run is run here.
    if (const int slot = mFieldWithFocus) {
        // Cleared first, so that a focus change during the check cannot start it again.
        mFieldWithFocus = 0;
        catDirExit(slot);
    }
}

void TRelocSetup::done(int result)
{
    // Every way of closing comes through here: the OK button, Enter (OK is
    // the default button) and the close box.
    FormClose();
    // Comes after FormClose(), so the folder fields are settled by the time exec() returns,
    // whatever the result.
    ModalForm::done(result);
}

int TRelocSetup::slotOfField(const QObject *field) const
{
    for (int i = 0; i < 4; ++i) {
        if (CatDir[i] == field)
            return i + 1;
    }
    // 0 is free to mean "not a folder field" because slots start at 1.
    return 0;
}

bool TRelocSetup::eventFilter(QObject *watched, QEvent *event)
{
    const int slot = slotOfField(watched);
    if (slot == 0)
        return ModalForm::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        mFieldWithFocus = slot;
    } else if (event->type() == QEvent::FocusOut) {
        // Another window or a context menu taking the focus leaves the field
        // where it is, with the focus to come back to it: no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && mFieldWithFocus == slot) {
            mFieldWithFocus = 0;
            catDirExit(slot);
        }
    }
    // The filter only watches; the event goes on, so the field still handles its own focus change.
    return ModalForm::eventFilter(watched, event);
}

void TRelocSetup::showEvent(QShowEvent *event)
{
    centreOnScreen();
    ModalForm::showEvent(event);
}

} // namespace vornet
