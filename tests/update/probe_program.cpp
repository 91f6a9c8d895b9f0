#include <cstdio>

int main()
{
    std::puts(PROBE_WORD);
    return 0;
}
