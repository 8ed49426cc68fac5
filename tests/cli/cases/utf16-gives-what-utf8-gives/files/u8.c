int add(int a, int b) /* テスト{ ) */
{
    return a + b;
}

static char *emoji(void) /* 😀 ) */
{
}
