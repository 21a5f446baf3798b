// The host loads this library for one call and unloads it right after. The
// client libraries it needs (HTTP, PostgreSQL, the local server) would go with
// it, and with them some twenty-five libraries beneath them (TLS, Kerberos,
// LDAP, ...), to be found, mapped and relocated again on the next call: far
// more than the rest of a call's set-up. They are kept loaded instead. They
// hold no state of ours, a kept library is never loaded twice, and this
// library itself still unloads whole.
#include <curl/curl.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <dlfcn.h>

#include <string>

namespace {

void KeepLoaded(const void* symbol)
{
    Dl_info info{};
    if (dladdr(symbol, &info) == 0 || !info.dli_fname)
        return;
    // Marks the already loaded library as never to be unloaded; the extra
    // reference is given back at once.
    if (void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(handle);
}

__attribute__((constructor)) void KeepDependenciesLoaded()
{
    KeepLoaded(reinterpret_cast<const void*>(&curl_version));
    KeepLoaded(reinterpret_cast<const void*>(&PQlibVersion));
    KeepLoaded(reinterpret_cast<const void*>(
        static_cast<std::string (*)(const std::string&, bool)>(&httplib::detail::decode_url)));
}

} // namespace
