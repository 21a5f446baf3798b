#include "app/MenuProgram.h"

#include "store/Td_settlement.h"
#include "menu/Tf_0.h"
#include "amount/Tf_1_3.h"
#include "settings/Tf_5_1.h"
#include "crypto/Tf_1_4.h"
#include "history/Tf_5_2.h"

#include "platform/DynamicLibrary.h"

#include <QDir>

MenuProgram::MenuProgram(const QString& programFolder)
    : programFolder_(programFolder.isEmpty() ? platform::ExecutableFolder() : programFolder)
{
    // The main menu first: its creation reads the settings that the other
    // forms rely on.
    menu_ = std::make_unique<Tf_0>(*this);
    f_0 = menu_.get();
    entry_ = std::make_unique<Tf_1_3>(*this);
    f_1_3 = entry_.get();
    settings_ = std::make_unique<Tf_5_1>(*this);
    f_5_1 = settings_.get();
    crypto_ = std::make_unique<Tf_1_4>(*this);
    f_1_4 = crypto_.get();
    store_ = std::make_unique<Td_settlement>(programFolder_);
    d_settlement = store_.get();
    history_ = std::make_unique<Tf_5_2>(*this);
    f_5_2 = history_.get();
}

MenuProgram::~MenuProgram()
{
    history_.reset();
    f_5_2 = nullptr;
    // A running payment worker may still record its settlement through the
    // store and tell the cashier over the menu: it ends first.
    crypto_.reset();
    f_1_4 = nullptr;
    // The entry form may still refer to the menu and the store while it closes.
    entry_.reset();
    f_1_3 = nullptr;
    settings_.reset();
    f_5_1 = nullptr;
    menu_.reset();
    f_0 = nullptr;
    store_.reset();
    d_settlement = nullptr;
}

QString MenuProgram::FilePath(const QString& name) const
{
    return QDir(programFolder_).filePath(name);
}
