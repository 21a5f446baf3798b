// The settings screen over a throwaway program folder, with a registry store
// and an autostart folder of the test's own, opened from the menu's "設定"
// button as the cashier opens it.
#pragma once

#include "fixtures/MenuFixture.h"
#include "ModalDriver.h"

#include "settings/SwitchButton.h"
#include "settings/Tf_5_1.h"

#include "platform/Text.h"

#include <QApplication>
#include <QTabWidget>

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class SettingsFixture : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ASSERT_TRUE(machine_.isValid());
        registry_ = std::make_unique<ScopedEnvironment>("MORVANE_REGISTRY", QFile::encodeName(StorePath()));
        config_ = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", QFile::encodeName(machine_.filePath("config")));
    }

    void TearDown() override
    {
        MenuFixture::TearDown();
        config_.reset();
        registry_.reset();
    }

    QString StorePath() const { return machine_.filePath(QStringLiteral("registry.ini")); }
    QString AutostartFolder() const { return machine_.filePath(QStringLiteral("config/autostart")); }

    // Starts the menu and opens the settings screen with its "設定" button.
    // `administrator` stands for the platform's test of the right to write
    // the registry store.
    void OpenSettings(bool administrator = true)
    {
        program_ = std::make_unique<MenuProgram>(folder_);
        administrator_ = administrator;
        Settings()->SetAdministratorTest([this] { return administrator_; });
        Settings()->SetTouchKeyboard([this] { ++keyboardOpened_; });
        Settings()->SetElevatedRestart([this](const QString& program, const QStringList& arguments) {
            restarts_ << (QStringList{program} + arguments);
            return true;
        });
        program_->f_0->show();
        Click(Menu(), "Button4");
        ASSERT_TRUE(Settings()->isVisible());
        QApplication::setActiveWindow(Settings());
    }

    Tf_5_1* Settings() const { return program_->f_5_1; }

    template <class T = QWidget>
    T* Control(const char* name)
    {
        return Find<T>(Settings(), name);
    }

    SwitchButton* Switch(const char* name) { return Control<SwitchButton>(name); }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }
    QString SettingsPopup() { return Control<QLabel>("LblPopup")->text(); }
    bool SettingsPopupShown() { return Control<QWidget>("Popup1")->isVisible(); }

    void ShowTab(int index) { Control<QTabWidget>("TabControl1")->setCurrentIndex(index); }

    // Focuses a control the way a click on it does, then types into it.
    void TypeInto(const char* name, const QString& text)
    {
        QWidget* edit = Control(name);
        edit->setFocus(Qt::MouseFocusReason);
        ui::Type(text);
    }

    QString FileText(const char* name) const { return QString::fromUtf8(ReadFile(File(name))); }

    QTemporaryDir machine_;
    std::unique_ptr<ScopedEnvironment> registry_;
    std::unique_ptr<ScopedEnvironment> config_;
    bool administrator_ = true;
    int keyboardOpened_ = 0;
    QList<QStringList> restarts_;
};
