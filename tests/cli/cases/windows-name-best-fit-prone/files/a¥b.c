int yen(void)
{
}
