/*
 * Loads libVelumo.so from the test binary directory when constructed and unloads it when
 * destroyed. Each call looks up its exported function by name at that moment. Unload reports
 * whether the library has really left the process.
 */
#include "VelumoLibrary.h"

#include <dlfcn.h>

std::string VelumoLibrary::Path()
{
    return std::string(TEST_BIN_DIR) + "/libVelumo.so";
}

VelumoLibrary::VelumoLibrary()
{
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so later loads cannot
    // bind to them.
    handle_ = dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        error_ = dlerror();
}

VelumoLibrary::~VelumoLibrary()
{
    Unload();
}

PaymentResult VelumoLibrary::Pay(int32_t amount, int32_t displayFlag, bool training, const char* staff,
                                 const char* transNo, int32_t wallet)
{
    auto fn = reinterpret_cast<ShowDllVelumoFn>(dlsym(handle_, "ShowDllVelumo"));
    // A missing export yields the initial, unpaid result rather than a crash.
    if (!fn)
        return PaymentResultInitial();
    return fn(amount, displayFlag, training, staff, transNo, wallet);
}

void VelumoLibrary::ServiceCheck()
{
    if (auto fn = reinterpret_cast<ShowDllServiseCheckFn>(dlsym(handle_, "ShowDllServiseCheck")))
        fn();
}

void* VelumoLibrary::DataSymbol(const char* name)
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

bool VelumoLibrary::Unload()
{
    if (!handle_)
        return true;
    dlclose(handle_);
    handle_ = nullptr;
    // RTLD_NOLOAD returns a handle only if the library is still resident, and that handle holds a
    // reference, so it is closed again before reporting false.
    void* still = dlopen(Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) {
        dlclose(still);
        return false;
    }
    return true;
}
