/* A library that loads but offers none of the payment entry points. */
__attribute__((visibility("default"))) int NoPaymentEntryHere(void)
{
    return 0;
}
