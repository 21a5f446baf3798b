// A QApplication for the length of one call into the library, when the host
// has none.
//
// The library's exports open Qt dialogs. A host that is itself a Qt program
// already has its application object and keeps it; for any other host one is
// made at the start of the call and deleted at its end, so that nothing of Qt
// made by the library outlives the call (the host may unload the library right
// after).
#pragma once

#include <memory>
#include <string>

class QApplication;

namespace platform {

class ApplicationScope {
public:
    ApplicationScope();
    ~ApplicationScope();
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;

    // True when this scope made the application object (and will delete it).
    bool Created() const { return app_ != nullptr; }

private:
    // QApplication keeps references to argc and argv for its whole life.
    int argc_ = 0;
    std::string arguments_[3];
    char* argv_[4] = {};
    std::unique_ptr<QApplication> app_;
};

} // namespace platform
