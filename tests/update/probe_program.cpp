/*
 * Prints PROBE_WORD between the start and end of a thread check.
 */
#include <cstdio>

#include "thread_check.h"

int main()
{
    test::start_check();
    std::puts(PROBE_WORD);
    return test::end_check(0);
}
