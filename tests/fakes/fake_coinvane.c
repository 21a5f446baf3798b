/* Stand-in for the outside crypto-currency library.
 *
 * The records are written at the byte offsets the library's callers rely on,
 * not through a shared struct, so a caller whose layout drifts reads wrong
 * values in the tests.
 *
 * FAKE_COINVANE_SCRIPT names a UTF-8 file of lines ("-" stands for an empty text):
 *   notice <html to the end of the line>
 *   qr <qrStatus> <timeLimit> <paymentId> <btcAmount> <payload to the end of the line>
 *   poll <resultCode> <errorCount> <amountBase> <amountYen> <rate> [gate=<path>]
 * The poll lines answer the polls in order; the last one repeats. With
 * gate=<path> that poll returns only once <path> exists (a test's chance to act
 * while the poll is under way). A text longer than its field fills the field
 * without a terminating zero.
 * Without a script: a short notice, a QR code of status 7 for "bitcoin:test"
 * with payment id "PAY-1", 0.001 BTC and 600 seconds, and a settled poll.
 *
 * FAKE_COINVANE_RECORD names a file that gets one line per call, on entry:
 *   <entry point> tid=<calling thread> <arguments as name=value>
 *
 * Built once per entry point left out (FAKE_COINVANE_WITHOUT_<NAME>) for the
 * callers' missing-entry-point paths.
 */
#define _GNU_SOURCE
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* Polls answered since the library was loaded. */
static int pollsAnswered __attribute__((unused)) = 0;

static long ThreadId(void)
{
    return (long)syscall(SYS_gettid);
}

/* UTF-8 to UTF-16 into a field of `units`; a text that does not fit fills the
 * field without a terminating zero. */
static void PutText(unsigned char* record, size_t offset, size_t units, const char* utf8)
{
    uint16_t out[4096];
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)utf8;
    if (strcmp(utf8, "-") == 0)
        p = (const unsigned char*)"";
    while (*p && n < sizeof out / sizeof out[0] - 1) {
        uint32_t c;
        if (*p < 0x80) {
            c = *p++;
        } else if ((*p & 0xE0) == 0xC0 && p[1]) {
            c = ((uint32_t)(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if ((*p & 0xF0) == 0xE0 && p[1] && p[2]) {
            c = ((uint32_t)(p[0] & 0x0F) << 12) | ((uint32_t)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else if (p[1] && p[2] && p[3]) {
            c = ((uint32_t)(p[0] & 0x07) << 18) | ((uint32_t)(p[1] & 0x3F) << 12) | ((uint32_t)(p[2] & 0x3F) << 6)
                | (p[3] & 0x3F);
            p += 4;
        } else {
            break;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out[n++] = (uint16_t)(0xD800 + (c >> 10));
            out[n++] = (uint16_t)(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = (uint16_t)c;
        }
    }
    if (n < units)
        out[n++] = 0;
    else
        n = units;
    memcpy(record + offset, out, n * 2);
}

/* UTF-16 (zero-terminated) to UTF-8, for the record file. */
static void GetText(const uint16_t* text, char* out, size_t size)
{
    size_t n = 0;
    if (!text) {
        snprintf(out, size, "(null)");
        return;
    }
    for (; *text && n + 5 < size; ++text) {
        uint32_t c = *text;
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        if (c < 0x80) {
            out[n++] = (char)c;
        } else if (c < 0x800) {
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = (char)(0xE0 | (c >> 12));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else {
            out[n++] = (char)(0xF0 | (c >> 18));
            out[n++] = (char)(0x80 | ((c >> 12) & 0x3F));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[n] = '\0';
}

static void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void Record(const char* format, ...)
{
    const char* path = getenv("FAKE_COINVANE_RECORD");
    FILE* out;
    va_list args;
    if (!path)
        return;
    out = fopen(path, "a");
    if (!out)
        return;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    fputc('\n', out);
    fclose(out);
}

/* The script's `index`-th line starting with `command` (the last such line when
 * there are fewer), without the command word and the line end. */
static int ScriptLine(const char* command, int index, char* line, size_t size)
{
    const char* path = getenv("FAKE_COINVANE_SCRIPT");
    char buffer[8192];
    size_t length = strlen(command);
    int seen = 0;
    int found = 0;
    FILE* in;
    if (!path)
        return 0;
    in = fopen(path, "r");
    if (!in)
        return 0;
    while (fgets(buffer, sizeof buffer, in)) {
        buffer[strcspn(buffer, "\r\n")] = '\0';
        if (strncmp(buffer, command, length) != 0 || (buffer[length] != ' ' && buffer[length] != '\0'))
            continue;
        snprintf(line, size, "%s", buffer[length] ? buffer + length + 1 : "");
        found = 1;
        if (seen++ == index)
            break;
    }
    fclose(in);
    return found;
}

/* Splits off the next blank-separated word of *rest. */
static char* Word(char** rest)
{
    char* start = *rest;
    char* end = strchr(start, ' ');
    if (end) {
        *end = '\0';
        *rest = end + 1;
    } else {
        *rest = start + strlen(start);
    }
    return start;
}

__attribute__((unused)) static void WaitForFile(const char* path)
{
    struct stat st;
    int waited;
    struct timespec pause = {0, 5 * 1000 * 1000};
    /* Bounded, so a test that forgets the gate fails instead of hanging. */
    for (waited = 0; waited < 12000 && stat(path, &st) != 0; ++waited)
        nanosleep(&pause, NULL);
}

#ifndef FAKE_COINVANE_WITHOUT_NOTICE
EXPORT void ShowDllCCGetNotice(uint16_t* notice, int32_t reserved, const uint16_t* language, uint8_t flag)
{
    char lang[64];
    char line[8192] = "<html><body><p>お支払いの注意事項</p></body></html>";
    GetText(language, lang, sizeof lang);
    Record("ShowDllCCGetNotice tid=%ld reserved=%d language=%s flag=%u", ThreadId(), (int)reserved, lang, (unsigned)flag);
    ScriptLine("notice", 0, line, sizeof line);
    PutText((unsigned char*)notice, 0, 2000, line);
}
#endif

#ifndef FAKE_COINVANE_WITHOUT_QRCODE
EXPORT void ShowDllCCGetQRCode(unsigned char* result, int32_t reserved, int32_t yenAmount, const uint16_t* staff, uint8_t flag)
{
    char name[1024];
    char line[8192] = "7 600 PAY-1 0.001 bitcoin:test";
    char* rest = line;
    int32_t status;
    int32_t limit;
    GetText(staff, name, sizeof name);
    Record("ShowDllCCGetQRCode tid=%ld reserved=%d yen=%d staff=%s flag=%u", ThreadId(), (int)reserved,
        (int)yenAmount, name, (unsigned)flag);
    ScriptLine("qr", 0, line, sizeof line);
    status = (int32_t)atoi(Word(&rest));
    limit = (int32_t)atoi(Word(&rest));
    memcpy(result + 0, &status, 4);
    memset(result + 4, 0xEE, 8); /* not read by the caller */
    PutText(result, 612, 50, Word(&rest));
    PutText(result, 712, 40, Word(&rest));
    PutText(result, 12, 300, rest);
    memcpy(result + 792, &limit, 4);
}
#endif

#ifndef FAKE_COINVANE_WITHOUT_PAYCHECK
EXPORT void ShowDllPayCheck(unsigned char* result, int32_t reserved, int32_t yenAmount, int32_t qrStatus,
    const uint16_t* paymentId, uint8_t flag1, uint8_t flag2)
{
    char id[1024];
    char yen[32];
    char line[8192];
    char* rest = line;
    char* gate = NULL;
    int32_t code;
    int32_t errors;
    char* base;
    char* yenText;
    char* rate;
    GetText(paymentId, id, sizeof id);
    Record("ShowDllPayCheck tid=%ld reserved=%d yen=%d qrStatus=%d paymentId=%s flag1=%u flag2=%u", ThreadId(),
        (int)reserved, (int)yenAmount, (int)qrStatus, id, (unsigned)flag1, (unsigned)flag2);
    snprintf(yen, sizeof yen, "%d", (int)yenAmount);
    snprintf(line, sizeof line, "0 0 0.001 %s 15000000", yen);
    ScriptLine("poll", pollsAnswered++, line, sizeof line);
    code = (int32_t)atoi(Word(&rest));
    errors = (int32_t)atoi(Word(&rest));
    base = Word(&rest);
    yenText = Word(&rest);
    rate = Word(&rest);
    if (strncmp(rest, "gate=", 5) == 0)
        gate = rest + 5;
    if (gate)
        WaitForFile(gate);
    memset(result + 0, 0xEE, 4); /* not read by the caller */
    memcpy(result + 4, &code, 4);
    PutText(result, 8, 20, base);
    PutText(result, 48, 20, yenText);
    PutText(result, 88, 22, rate);
    memcpy(result + 132, &errors, 4);
}
#endif

#ifndef FAKE_COINVANE_WITHOUT_CLOSE
EXPORT void ShowDllCloseFDManager(void)
{
    Record("ShowDllCloseFDManager tid=%ld", ThreadId());
}
#endif
