// The payment library as a host sees it: loaded with dlopen for one call and
// unloaded right after.
#pragma once

#include "shared/VelumoExports.h"

#include <string>

class VelumoLibrary {
public:
    VelumoLibrary();
    ~VelumoLibrary();
    VelumoLibrary(const VelumoLibrary&) = delete;
    VelumoLibrary& operator=(const VelumoLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    PaymentResult Pay(int32_t amount, int32_t displayFlag, bool training, const char* staff, const char* transNo,
                      int32_t wallet);
    void ServiceCheck();
    void* DataSymbol(const char* name);

    // Unloads; true when the library is really gone from the process.
    bool Unload();

    static std::string Path();

private:
    void* handle_ = nullptr;
    std::string error_;
};
