int x(void)
{
}
