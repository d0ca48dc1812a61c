// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

namespace vornet {

// "Browser": picks a folder for a target.
class TBrowser : public QDialog
{
    Q_OBJECT
public:
    explicit TBrowser(QWidget *parent = nullptr);

    // The folder of its directory list.
    QString directory() const;
};

} // namespace vornet
