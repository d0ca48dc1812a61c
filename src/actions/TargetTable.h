// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>

namespace vornet::platform {
class FileServices;
}
namespace vornet::state {
struct Settings;
}

namespace vornet::actions {

// The four targets (a name and a directory each) and whether filing moves.
// Slots are numbered 1 to 4.
class TargetTable
{
public:
    static constexpr int SlotCount = 4;

    QString name(int slot) const;
    void setName(int slot, const QString &name);
    QString TargetDir(int slot) const;
    void setTargetDir(int slot, const QString &directory);
    bool MoveFiles() const { return mMoveFiles; }
    void setMoveFiles(bool move) { mMoveFiles = move; }

    void loadFrom(const state::Settings &settings);
    void saveTo(state::Settings &settings) const;

private:
    std::array<QString, SlotCount> mNames { QStringLiteral("None"), QStringLiteral("None"),
        QStringLiteral("None"), QStringLiteral("None") };
    std::array<QString, SlotCount> mDirs { QStringLiteral("Undefined"), QStringLiteral("Undefined"),
        QStringLiteral("Undefined"), QStringLiteral("Undefined") };
    bool mMoveFiles = false;
};

struct GridCell
{
    int column = 0;
    int row = 0;
    friend bool operator==(const GridCell &, const GridCell &) = default;
};

// The slot of a cell of the 2×2 target grid, column first: (1, 1) is slot 4.
int SlotOfCell(int column, int row);
GridCell TargetNameCell(int slot);

// The text a directory field gets back when it loses the focus: one trailing
// "/" dropped (the root "/" keeps its own), and "Undefined" for anything that
// is not an existing directory given by an absolute path.
QString NormalizeTargetDir(const QString &text, const platform::FileServices &files);

} // namespace vornet::actions
