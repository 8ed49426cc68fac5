/* Two definitions, the first with a header that runs over a line break inside its parameter list. */
static char *join(const char *a,
    const char *b)
{
}
int main(void)
{
}
