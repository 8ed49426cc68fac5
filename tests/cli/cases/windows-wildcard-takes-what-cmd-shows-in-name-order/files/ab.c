int ab(void)
{
}
