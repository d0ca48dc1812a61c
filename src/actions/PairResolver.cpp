// SPDX-License-Identifier: MIT
#include "PairResolver.h"

#include "actions/MainWindowView.h"
#include "actions/PathText.h"
#include "files/RawJpegPairs.h"

namespace vornet::actions {

void PairResolver::answer(DuplicateOutcome outcome, const QString &asked, const QString &newName)
{
    mAnswer = Answer { outcome, asked, newName };
    mUsed = false;
}

void PairResolver::prepare(const QString &existingFile, const QString &targetDirectory)
{
    if (!mAnswer || mUsed)
        mDialog.prepare(existingFile, targetDirectory);
}

DuplicateOutcome PairResolver::show()
{
    if (!mAnswer || mUsed)
        return mDialog.show();
    mUsed = true;
    return mAnswer->outcome;
}

QString PairResolver::newName() const
{
    if (!mAnswer || mUsed)
        return mDialog.newName();
    const QString name = fileNamePart(mView.selectedFilePath());
    return name == mAnswer->asked ? mAnswer->newName
                                  : files::RawJpegPairs::renamedPartner(name, mAnswer->newName);
}

} // namespace vornet::actions
