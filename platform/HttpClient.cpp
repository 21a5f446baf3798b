/*
 * Performs two kinds of request over libcurl. Get fetches an http or https URL with a bounded
 * reply and a verified TLS peer. PostNoReply sends a body to a local http peer and discards the
 * reply. Both hand their easy handle to Impl::Perform, which drives the client's own multi handle
 * and checks the abort flag on each pass. An HttpSessionShare lets several clients share TLS
 * sessions, the DNS cache and one parsed trust store, each guarded by its own mutex. Abort sets
 * the flag that the requests check before they start and during the transfer.
 */
#include "platform/HttpClient.h"

#include "platform/Url.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

void GlobalInit()
{
    static std::once_flag once;
    // curl_global_init must run before any other libcurl call and must not run concurrently;
    // call_once makes the first user, on any thread, run it exactly once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long Milliseconds(std::chrono::milliseconds value, std::chrono::milliseconds fallback)
{
    // Zero or a negative value means "not set": Milliseconds(0ms, 500ms) gives 500.
    return static_cast<long>(value.count() > 0 ? value.count() : fallback.count());
}

HttpError Classify(CURLcode code)
{
    // Maps libcurl codes to the coarse categories callers act on; any code not listed counts as
    // Transfer.
    switch (code) {
    case CURLE_OK:
        return HttpError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpError::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Aborted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return HttpError::Tls;
    default:
        return HttpError::Transfer;
    }
}

// The reply's body as it comes in, up to its limit. Past the limit the
// transfer ends at once (libcurl takes a short count as a write error).
struct BoundedBody {
    std::string bytes;
    // The largest body that is accepted; bytes.size() never passes it, because AppendBody refuses
    // the chunk that would.
    size_t limit = 0;
    bool exceeded = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<BoundedBody*>(user);
    const size_t n = size * count;
    // The subtraction cannot wrap, since bytes.size() <= limit always holds: with a limit of 100
    // and 90 bytes held, a 20-byte chunk exceeds the 10 left, so it is refused and 0 is returned.
    if (n > body->limit - body->bytes.size()) {
        body->exceeded = true;
        return 0;
    }
    body->bytes.append(data, n);
    return n;
}

size_t DropBody(char*, size_t size, size_t count, void*)
{
    // PostNoReply's reply is accepted in full and thrown away, so the peer's answer cannot fail
    // the transfer.
    return size * count;
}

int AbortCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Runs as libcurl's transfer-progress callback; a nonzero return makes libcurl end the
    // transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A request target goes on the request line verbatim: a blank or a line break
// in it would let the text forge further headers or requests.
bool IsSafeRequestTarget(const std::string& target)
{
    for (char ch : target) {
        const auto c = static_cast<unsigned char>(ch);
        // Space, the control characters and DEL are refused; an empty target is refused as well.
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return !target.empty();
}

// The user's own no_proxy list plus loopback: a proxy can never reach a peer on
// this machine's loopback.
std::string NoProxyList()
{
    // Loopback always comes first; only the first of no_proxy and NO_PROXY that is set and
    // non-empty is appended, the lower-case one winning.
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

HttpResponse Failure(HttpError error, int code, std::string text)
{
    // Status and body stay at their defaults; code carries a CURLcode value, so callers see the
    // same kind of number as for a performed transfer.
    HttpResponse response;
    response.error = error;
    response.code = code;
    response.errorText = std::move(text);
    return response;
}

} // namespace

const char* HttpErrorName(HttpError error)
{
    // Short names for log lines; "unknown" only for a value outside the enumeration.
    switch (error) {
    case HttpError::None: return "none";
    case HttpError::InvalidUrl: return "invalid URL";
    case HttpError::Connect: return "connect failed";
    case HttpError::Tls: return "TLS failed";
    case HttpError::Timeout: return "timed out";
    case HttpError::Aborted: return "aborted";
    case HttpError::Transfer: return "transfer failed";
    case HttpError::TooLarge: return "reply too large";
    }
    return "unknown";
}

// The CAs a GET trusts: the system's store where libcurl would read it, plus
// the further CAs of the CA file. Read once and handed to every handshake,
// which then reads no file: parsing the system bundle costs more CPU than the
// rest of a handshake.
struct TrustStore {
    std::string caFile;
    X509_STORE* store = nullptr;
    std::string error;   // the CA file could not be used

    // error stays empty unless the store cannot be made or the CA file is unusable; the system
    // locations can fail to load without setting it.
    explicit TrustStore(std::string file)
        : caFile(std::move(file))
        , store(X509_STORE_new())
    {
        if (!store) {
            error = "trust store could not be made";
            return;
        }
        LoadSystemStore();
        if (!caFile.empty())
            LoadCaFile();
        // Loading can leave entries in OpenSSL's per-thread error queue; they are cleared so that
        // no later OpenSSL call on this thread reads them as its own failure.
        ERR_clear_error();
    }
    ~TrustStore()
    {
        if (store)
            X509_STORE_free(store);
    }
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    void LoadSystemStore()
    {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> probe(curl_easy_init(), &curl_easy_cleanup);
        char* bundle = nullptr;
        char* folder = nullptr;
        if (probe) {
            // Asks a throwaway handle for libcurl's built-in default bundle and folder, so the
            // store reads what libcurl itself would have read.
            curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &bundle);
            curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder);
        }
        if (!bundle && !folder) {
            // When libcurl names neither a bundle nor a folder, OpenSSL's own default locations
            // are used.
            X509_STORE_set_default_paths(store);
            return;
        }
        // A machine without one of them trusts what the other holds (and the CA file).
        if (bundle && *bundle)
            X509_STORE_load_file(store, bundle);
        if (folder && *folder)
            X509_STORE_load_path(store, folder);
    }

    void LoadCaFile()
    {
        BIO* bio = BIO_new_file(caFile.c_str(), "r");
        if (!bio) {
            error = "CA file could not be opened: " + caFile;
            return;
        }
        int added = 0;
        // Reads PEM certificates until none is left; a certificate the store refuses is not
        // counted, and a file with none counted is an error.
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            if (X509_STORE_add_cert(store, cert) == 1)
                ++added;
            // X509_STORE_add_cert takes its own reference, so the one read here is released.
            X509_free(cert);
        }
        BIO_free(bio);
        if (added == 0)
            error = "CA file holds no certificate: " + caFile;
    }

    static CURLcode Install(CURL*, void* sslContext, void* user)
    {
        // set1 adds a reference to the store, so one store can serve the contexts of many
        // handshakes at once.
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<TrustStore*>(user)->store);
        return CURLE_OK;
    }
};

struct HttpSessionShare::Impl {
    CURLSH* share = nullptr;
    // One mutex for each kind of data libcurl shares, indexed by the curl_lock_data value that
    // Lock and Unlock receive.
    std::mutex locks[CURL_LOCK_DATA_LAST];
    std::mutex trustMutex;
    std::shared_ptr<TrustStore> trust;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<Impl*>(user)->locks[data].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<Impl*>(user)->locks[data].unlock();
    }

    std::shared_ptr<TrustStore> TrustFor(const std::string& caFile)
    {
        std::lock_guard lock(trustMutex);
        // The cached store is reused while the CA file stays the same; another CA file builds a
        // new one, and clients still holding the old store keep it alive through their shared_ptr.
        if (!trust || trust->caFile != caFile)
            trust = std::make_shared<TrustStore>(caFile);
        return trust;
    }
};

HttpSessionShare::HttpSessionShare()
    : impl_(std::make_unique<Impl>())
{
    GlobalInit();
    CURLSH* share = curl_share_init();
    // Without a libcurl share, impl_->share stays null; Get then shares only the trust store.
    if (!share)
        return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::Lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::Unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, impl_.get());
    // No CURL_LOCK_DATA_CONNECT: a shared connection is a kept one.
    for (curl_lock_data data : {CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
        // When either share option fails, the whole share is dropped, so clients share both
        // sessions and DNS or neither.
        if (curl_share_setopt(share, CURLSHOPT_SHARE, data) != CURLSHE_OK) {
            curl_share_cleanup(share);
            return;
        }
    }
    impl_->share = share;
}

HttpSessionShare::~HttpSessionShare()
{
    if (impl_->share)
        curl_share_cleanup(impl_->share);
}

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    std::shared_ptr<TrustStore> trust;   // made at the first https GET without a share

    ~Impl()
    {
        if (multi)
            curl_multi_cleanup(multi);
    }

    HttpResponse Perform(CURL* easy, BoundedBody& body, std::atomic<bool>& aborted)
    {
        char errorBuffer[CURL_ERROR_SIZE] = {};
        // The buffer is read before Perform returns; libcurl writes its detailed failure text into
        // it.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // Keeps libcurl from using signals for its timeouts, which a multi-threaded program cannot
        // allow.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Turns on the progress callback, so AbortCheck runs while the transfer is under way.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &AbortCheck);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &aborted);
        // A connection of its own, closed after the reply: libcurl sends a
        // request again on its own when a kept connection dies before any
        // byte of reply, and a gateway may well have acted on the first one.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);

        CURLcode result = CURLE_OK;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            return Failure(HttpError::Transfer, CURLE_FAILED_INIT, "transfer could not be started");

        bool done = false;
        while (!done) {
            // Abort() wakes curl_multi_poll, so a terminated request ends here at once.
            if (aborted.load()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            // A failure of the multi handle itself is reported as CURLE_FAILED_INIT.
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            // All pending messages are drained, but only the completion of this easy handle ends
            // the loop.
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done)
                break;
            // When no transfer is running and no completion was reported, the request is treated
            // as a receive error rather than looping forever.
            if (running == 0) {
                result = CURLE_RECV_ERROR;
                break;
            }
            // Waits at most one second for socket activity or for curl_multi_wakeup from Abort.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Removing the handle frees the client's multi handle for its next request, whatever the
        // outcome.
        curl_multi_remove_handle(multi, easy);

        HttpResponse response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        // Counts the request bytes handed to the connection (after the TLS
        // handshake), so it stays 0 while nothing could reach the peer.
        long requestBytes = 0;
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
        response.requestSent = requestBytes > 0;
        response.code = static_cast<int>(result);
        response.error = Classify(result);
        // Only a request ended by this client's Abort counts as Aborted; any other callback abort
        // is a plain Transfer failure.
        if (result == CURLE_ABORTED_BY_CALLBACK && !aborted.load())
            response.error = HttpError::Transfer;
        // An overlong reply shows either through AppendBody refusing a chunk or through libcurl's
        // MAXFILESIZE check on an announced length.
        if (body.exceeded || result == CURLE_FILESIZE_EXCEEDED) {
            // Not a word of an overlong reply is handed on: a part of it
            // could read as a complete answer.
            response.error = HttpError::TooLarge;
            body.bytes.clear();
            body.bytes.shrink_to_fit();
        }
        response.body = std::move(body.bytes);
        if (response.error != HttpError::None)
            response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        return response;
    }
};

HttpClient::HttpClient(HttpOptions options)
    : options_(std::move(options))
    , impl_(std::make_unique<Impl>())
{
    // Limits given as zero or below are replaced by the HttpOptions defaults, so maxReplyBytes is
    // always positive from here on.
    const HttpOptions defaults;
    if (options_.connectTimeout.count() <= 0)
        options_.connectTimeout = defaults.connectTimeout;
    if (options_.totalTimeout.count() <= 0)
        options_.totalTimeout = defaults.totalTimeout;
    if (options_.maxReplyBytes <= 0)
        options_.maxReplyBytes = defaults.maxReplyBytes;
    GlobalInit();
    // A null multi handle is not an error here; each request checks it and fails with
    // CURLE_FAILED_INIT.
    impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() = default;

void HttpClient::Abort()
{
    // The flag is set before the wakeup, so the woken Perform loop sees it on its next pass.
    aborted_.store(true);
    if (impl_->multi)
        curl_multi_wakeup(impl_->multi);
}

HttpResponse HttpClient::Get(const std::string& url)
{
    if (aborted_.load())
        return Failure(HttpError::Aborted, CURLE_ABORTED_BY_CALLBACK, "aborted before the request");
    if (!impl_->multi)
        return Failure(HttpError::Transfer, CURLE_FAILED_INIT, "HTTP layer could not be initialised");
    const std::string scheme = Url::Scheme(url);
    if (scheme != "https" && scheme != "http")
        return Failure(HttpError::InvalidUrl, CURLE_UNSUPPORTED_PROTOCOL, "only http and https URLs are requested");
    TrustStore* trust = nullptr;
    if (scheme == "https") {
        // With a share, the trust store comes from it and is rebuilt only when the CA file
        // differs; without one, each client builds its own store once and keeps it.
        if (options_.share)
            impl_->trust = options_.share->impl_->TrustFor(options_.caFile);
        else if (!impl_->trust)
            impl_->trust = std::make_shared<TrustStore>(options_.caFile);
        trust = impl_->trust.get();
        // An unusable CA file fails every https GET before any connection is made.
        if (!trust->error.empty())
            return Failure(HttpError::Tls, CURLE_SSL_CACERT_BADFILE, trust->error);
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy)
        return Failure(HttpError::Transfer, CURLE_FAILED_INIT, "HTTP layer could not be initialised");
    CURL* e = easy.get();
    BoundedBody body;
    body.limit = static_cast<size_t>(options_.maxReplyBytes);
    const std::string noProxy = NoProxyList();

    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // The protocol list also applies to redirects, and FOLLOWLOCATION 0 hands a 3xx status back to
    // the caller instead of following it.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // With 2, the certificate must name the host in the URL; with VERIFYPEER, it must also chain
    // to the trust store.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    // A reply that announces its length past the limit ends before its body.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxReplyBytes));
    if (trust) {
        // Our store replaces the files libcurl would read at every handshake.
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        // Not every TLS backend offers the context callback; without it, no certificate could be
        // verified against the store, so the request is refused.
        if (curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &TrustStore::Install) != CURLE_OK)
            return Failure(HttpError::Tls, CURLE_NOT_BUILT_IN, "this TLS backend cannot take a trust store");
        // impl_->trust holds a reference, so this raw pointer outlives the request.
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, trust);
    }
    if (options_.share && options_.share->impl_->share)
        curl_easy_setopt(e, CURLOPT_SHARE, options_.share->impl_->share);
    return impl_->Perform(e, body, aborted_);
}

HttpResponse HttpClient::PostNoReply(const std::string& url, const std::string& body,
                                     const LocalPostOptions& options)
{
    if (aborted_.load())
        return Failure(HttpError::Aborted, CURLE_ABORTED_BY_CALLBACK, "aborted before the request");
    if (!impl_->multi)
        return Failure(HttpError::Transfer, CURLE_FAILED_INIT, "HTTP layer could not be initialised");
    // The URL itself is checked as a request target, since it is sent unchanged on the request
    // line.
    if (Url::Scheme(url) != "http" || !IsSafeRequestTarget(url))
        return Failure(HttpError::InvalidUrl, CURLE_URL_MALFORMAT, "not a plain http URL");
    const auto peer = Url::LocalPeer(url, options.defaultPort);
    if (!peer)
        return Failure(HttpError::InvalidUrl, CURLE_URL_MALFORMAT, "URL without a host");

    const bool ipv6 = peer->host.find(':') != std::string::npos;
    const std::string connectUrl = "http://" + (ipv6 ? "[" + peer->host + "]" : peer->host) + ":"
        + std::to_string(peer->port) + "/";

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy)
        return Failure(HttpError::Transfer, CURLE_FAILED_INIT, "HTTP layer could not be initialised");
    CURL* e = easy.get();
    const LocalPostOptions defaults;
    const long connectMs = Milliseconds(options.connectLimit, defaults.connectLimit);
    const long sendMs = Milliseconds(options.sendLimit, defaults.sendLimit);

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + options.contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");   // no 100-continue round trip inside the short limit
    // The guard frees the header list on every return, and only after Perform, while libcurl still
    // uses it.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, &curl_slist_free_all);

    BoundedBody ignored;
    curl_easy_setopt(e, CURLOPT_URL, connectUrl.c_str());
    // The display program expects the absolute URL on the request line.
    curl_easy_setopt(e, CURLOPT_REQUEST_TARGET, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    // An empty proxy string turns off any proxy, including one named by the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS; the caller's body stays alive until Perform returns.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // The whole request gets the connect limit plus the send limit: 500 ms plus 1000 ms gives 1500
    // ms in all.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, connectMs + sendMs);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &DropBody);
    // The ignored body has a limit of 0, but DropBody never looks at it, so any reply is accepted
    // and thrown away.
    return impl_->Perform(e, ignored, aborted_);
}

} // namespace platform
