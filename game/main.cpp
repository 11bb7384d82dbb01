#include <cstdio>

int main()
{
    std::puts("Tamberlund 2");
    return 0;
}
