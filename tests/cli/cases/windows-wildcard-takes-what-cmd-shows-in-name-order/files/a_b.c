int a_b(void)
{
}
