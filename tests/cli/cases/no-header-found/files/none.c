#include <stdio.h>
extern int f(int);
typedef int (*cb)(int);
    int indented(int x)
if (x)
int* f(int x)
uint32_t f(int x)
void Foo::bar(int x)
static int
f(int x)
{
}
