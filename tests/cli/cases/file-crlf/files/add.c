#include <stdio.h>

/* Adds two numbers. */
int add(int a, int b)
{
    return a + b;
}

static char *join(const char *a,
    const char *b)
{
    return 0;
}

int main(void)
{
    printf("%d\n", add(1, 2));
    return 0;
}
