int b(void)
{
}
