/* Stand-in for the outside WeChat Pay library.
 *
 * FAKE_QUENWICK_SCRIPT names a file whose first line says what the call does:
 *   settle <amount> <recordId>   fill the record as a settled payment
 *   cancel                       fill the record as "nothing settled"
 *   untouched                    return without writing the record
 * Without the variable the call settles its own amount with record id -1.
 *
 * FAKE_QUENWICK_RECORD names a file that gets one line per call:
 *   amount=<n> display=<n> training=<0|1> staff=<hex bytes of the text>
 */
#include "PaymentResult.h"

#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void RecordCall(int32_t amount, int32_t displayFlag, bool training, const char* staffName)
{
    const char* path = getenv("FAKE_QUENWICK_RECORD");
    if (!path)
        return;
    FILE* out = fopen(path, "a");
    if (!out)
        return;
    fprintf(out, "amount=%d display=%d training=%d staff=", (int)amount, (int)displayFlag, training ? 1 : 0);
    for (const unsigned char* p = (const unsigned char*)(staffName ? staffName : ""); *p; ++p)
        fprintf(out, "%02x", *p);
    fputc('\n', out);
    fclose(out);
}

__attribute__((visibility("default"))) void ShowDllQuenwick(
    PaymentResult* result, int32_t amount, int32_t displayFlag, bool training, const char* staffName)
{
    RecordCall(amount, displayFlag, training, staffName);

    char line[128] = "";
    const char* script = getenv("FAKE_QUENWICK_SCRIPT");
    if (script) {
        FILE* in = fopen(script, "r");
        if (in) {
            if (!fgets(line, sizeof line, in))
                line[0] = '\0';
            fclose(in);
        }
    }

    int settled = 0;
    int recordId = 0;
    if (!script) {
        result->amount = amount;
        result->recordId = -1;
    } else if (sscanf(line, "settle %d %d", &settled, &recordId) == 2) {
        result->amount = settled;
        result->recordId = recordId;
    } else if (strncmp(line, "cancel", 6) == 0) {
        result->amount = PAYMENT_RESULT_NOT_SETTLED;
        result->recordId = -1;
    }
    /* "untouched" (or anything else): the record stays as the caller left it. */
}
