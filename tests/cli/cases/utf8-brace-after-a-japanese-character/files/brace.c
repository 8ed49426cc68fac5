int f(int x) /* リスト{ */
int g(void) /* ) */
{
}
