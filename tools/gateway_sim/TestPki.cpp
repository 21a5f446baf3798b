/*
 * Builds, on each call, a fresh two-level chain in memory: a self-signed CA and a server
 * certificate it signs, both on new P-256 keys and signed with SHA-256. Each helper in the
 * anonymous namespace performs one OpenSSL step and reports failure through Check, which turns it
 * into std::runtime_error carrying OpenSSL's error text. MakeTestPki must finish the CA's subject
 * and subject key identifier before the server certificate is built, because the server's issuer
 * name and authority key identifier are taken from the CA. Only the CA certificate is turned into
 * PEM text; the keys stay in the returned owning pointers.
 */
#include "TestPki.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <stdexcept>

namespace gateway_sim {

namespace {

// Reports the oldest queued OpenSSL error, then empties the queue so a later Check never shows a
// stale error from this step; the text is cut at 255 characters by the zeroed buffer.
void Check(bool ok, const char* what)
{
    if (!ok) {
        char detail[256] = {};
        ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
        ERR_clear_error();
        throw std::runtime_error(std::string(what) + ": " + detail);
    }
}

PkeyPtr NewKey()
{
    PkeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

void SetRandomSerial(X509* cert)
{
    unsigned char bytes[16];
    Check(RAND_bytes(bytes, sizeof bytes) == 1, "serial number");
    // With the top bit cleared the value stays below 2^127, so its DER encoding needs no extra
    // leading zero byte and stays at most 16 bytes.
    bytes[0] &= 0x7F;   // a serial is a positive integer
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    Check(number != nullptr, "serial number");
    // Writes into the certificate's own serial field rather than allocating a new one; the BIGNUM
    // is only a temporary and is freed afterwards.
    Check(BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr, "serial number");
    BN_free(number);
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer is given so that values derived from it, such as the authority key identifier,
    // can be read from its certificate; the subject is needed for the "hash" subject key
    // identifier.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "certificate extension");
    // X509_add_ext stores its own copy of the extension, which is why the local one is freed next;
    // -1 appends it after any existing ones.
    Check(X509_add_ext(cert, extension, -1) == 1, "certificate extension");
    X509_EXTENSION_free(extension);
}

X509Ptr NewCertificate(const std::string& commonName, EVP_PKEY* subjectKey, long validSeconds)
{
    X509Ptr cert(X509_new());
    Check(cert != nullptr, "certificate");
    // The value 2 denotes X.509 version 3, the version that may carry extensions.
    Check(X509_set_version(cert.get(), 2) == 1, "certificate version");
    SetRandomSerial(cert.get());
    // Back-dated a little so a clock that differs by minutes still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Counted from now, so the certificate is valid from an hour before generation until
    // validSeconds after it.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), validSeconds);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Development gateway"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    Check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    return cert;
}

std::string SubjectAltNames(const std::vector<std::string>& hosts)
{
    std::string names;
    for (const auto& host : hosts) {
        unsigned char buffer[16];
        const bool ip = inet_pton(AF_INET, host.c_str(), buffer) == 1
            || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
        if (!names.empty())
            names += ',';
        names += (ip ? "IP:" : "DNS:") + host;
    }
    return names;
}

} // namespace

TestPki MakeTestPki(const std::vector<std::string>& hosts)
{
    // An empty list would give an empty subjectAltName value and no name for the server
    // certificate's CN.
    if (hosts.empty())
        throw std::runtime_error("the server certificate needs at least one host");
    // Seven days, 604800 seconds, for both certificates.
    constexpr long kValidSeconds = 7L * 24 * 3600;
    TestPki pki;

    pki.caKey = NewKey();
    pki.caCert = NewCertificate("Development gateway test CA", pki.caKey.get(), kValidSeconds);
    Check(X509_set_issuer_name(pki.caCert.get(), X509_get_subject_name(pki.caCert.get())) == 1, "CA issuer");
    // pathlen:0 lets this CA sign end-entity certificates but no further CA below it.
    AddExtension(pki.caCert.get(), pki.caCert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(pki.caCert.get(), pki.caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(pki.caCert.get(), pki.caCert.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(pki.caCert.get(), pki.caKey.get(), EVP_sha256()) > 0, "CA signature");

    pki.serverKey = NewKey();
    // The first host also becomes the CN, while the subjectAltName below lists every host.
    pki.serverCert = NewCertificate(hosts.front(), pki.serverKey.get(), kValidSeconds);
    Check(X509_set_issuer_name(pki.serverCert.get(), X509_get_subject_name(pki.caCert.get())) == 1,
          "server issuer");
    AddExtension(pki.serverCert.get(), pki.caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(pki.serverCert.get(), pki.caCert.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(pki.serverCert.get(), pki.caCert.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(pki.serverCert.get(), pki.caCert.get(), NID_subject_alt_name, SubjectAltNames(hosts));
    // keyid:always fails unless the CA already carries the subject key identifier added above, so
    // the CA's extensions must come first.
    AddExtension(pki.serverCert.get(), pki.caCert.get(), NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(pki.serverCert.get(), pki.caKey.get(), EVP_sha256()) > 0, "server signature");

    BIO* bio = BIO_new(BIO_s_mem());
    Check(bio != nullptr && PEM_write_bio_X509(bio, pki.caCert.get()) == 1, "CA PEM");
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so the length it returns is what bounds the
    // copy.
    const long size = BIO_get_mem_data(bio, &data);
    pki.caPem.assign(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pki;
}

} // namespace gateway_sim
