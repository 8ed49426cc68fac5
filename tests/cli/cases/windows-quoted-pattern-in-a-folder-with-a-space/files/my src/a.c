int a(void)
{
}
