// The menu program's forms, created once in start-up order and kept for the
// whole run. Every form reaches the others through this object.
#pragma once

#include <QString>

#include <memory>

class Tf_0;
class Tf_1_3;
class Tf_5_1;
class Tf_1_4;
class Tf_5_2;
class Td_settlement;

class MenuProgram {
public:
    // programFolder: where the settings, the history file, the libraries and
    // the programs the menu starts lie; empty means the executable's folder.
    explicit MenuProgram(const QString& programFolder = QString());
    ~MenuProgram();
    MenuProgram(const MenuProgram&) = delete;
    MenuProgram& operator=(const MenuProgram&) = delete;

    const QString& ProgramFolder() const { return programFolder_; }
    QString FilePath(const QString& name) const;

    Tf_0* f_0 = nullptr;     // the main menu, the application's main window
    Tf_1_3* f_1_3 = nullptr; // amount entry
    Tf_5_1* f_5_1 = nullptr; // settings
    Tf_1_4* f_1_4 = nullptr; // crypto payment
    Td_settlement* d_settlement = nullptr;
    Tf_5_2* f_5_2 = nullptr; // history and refunds

private:
    QString programFolder_;
    std::unique_ptr<Tf_0> menu_;
    std::unique_ptr<Tf_1_3> entry_;
    std::unique_ptr<Tf_5_1> settings_;
    std::unique_ptr<Tf_1_4> crypto_;
    std::unique_ptr<Td_settlement> store_;
    std::unique_ptr<Tf_5_2> history_;
};
