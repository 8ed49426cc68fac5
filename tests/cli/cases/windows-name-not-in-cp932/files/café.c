int accented(void)
{
}
