/* 加算 */
static int add(int a, /* 左辺 */ int b)
{
}
void show(const char *s) /* 表示リスト{ */
int g(void) /* ) */
{
}
