// 日本語のコメント
void f(int a /* ボタン */, int b)
{
}
int g(char *s /* 表示 */)
{
}
int h(int マ)
{
}
