// A throw-away certificate authority and a server certificate signed by it,
// made in memory at every start, so no key material is ever kept on disk
// except the CA certificate that clients are told to trust.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace gateway_sim {

struct PkeyFree { void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); } };
struct X509Free { void operator()(X509* cert) const { X509_free(cert); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct TestPki {
    PkeyPtr caKey;
    X509Ptr caCert;
    PkeyPtr serverKey;
    X509Ptr serverCert;
    std::string caPem;
};

// hosts: names and IP addresses the server certificate is valid for.
// Throws std::runtime_error when OpenSSL refuses a step.
TestPki MakeTestPki(const std::vector<std::string>& hosts);

} // namespace gateway_sim
